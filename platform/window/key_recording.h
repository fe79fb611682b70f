// The window's record key: the frames shown from one press of F9 to the next, as an animated GIF
// in the folder where screenshots go.
#pragma once

#include <memory>
#include <string>

#include "platform/frame.h"
#include "platform/recorder.h"
#include "platform/window/screenshot.h"

namespace platform {

class KeyRecording {
 public:
  // Files are named program-0001.gif, program-0002.gif, ...
  explicit KeyRecording(std::string program) : program_(std::move(program)) {}
  KeyRecording(const KeyRecording&) = delete;
  KeyRecording& operator=(const KeyRecording&) = delete;
  // A recording still under way is finished, as by Stop.
  ~KeyRecording() { static_cast<void>(Stop()); }

  // Whether frames are being recorded.
  bool Recording() const { return recorder_ != nullptr; }

  // The file being recorded into, printable; empty when none is.
  const std::string& Path() const { return path_; }

  // Starts recording into the next free file of the first save folder that takes one; the
  // report's note is empty, as the title tells of the recording while it lasts. Until the file
  // is finished, a signal that ends the program waits for the frame being written (HoldEndings).
  SaveReport Start();
  // Finishes the file.
  SaveReport Stop();
  // Adds a frame shown. When the file cannot take it, the recording ends there and this tells
  // so; otherwise the report is empty.
  SaveReport Record(const FrameBytes& frame, const PaletteBytes& palette);

 private:
  // Completes the file and lets ending signals end the program at once again; gives the cause
  // when the file could not be completed.
  std::string Finish();
  // The report of a recording that ended at the frame just given, for cause.
  SaveReport Stopped(const std::string& cause);

  std::string program_;
  std::unique_ptr<Recorder> recorder_;
  std::string path_;  // printable
  long frames_ = 0;
};

}  // namespace platform
