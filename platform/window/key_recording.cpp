/*
 * Runs one recording at a time, with recorder_ as the state: set while a file is being written,
 * null otherwise. Start does nothing when it is set, Stop and Record nothing when it is null. The
 * HoldEndings(true) in Start is undone there on failure, or else in Finish, which both Stop and a
 * failing Record go through.
 */
#include "platform/window/key_recording.h"

#include <unistd.h>

#include <variant>

#include "platform/capture/gif_recorder.h"
#include "platform/ending.h"
#include "platform/printable.h"
#include "platform/window/save_folder.h"

namespace platform {

SaveReport KeyRecording::Start() {
  if (recorder_) return {};
  // From the file's first byte on.
  HoldEndings(true);
  const Placed placed = SaveInFirstFolder(program_, ".gif", [&](NewFile& made) -> std::string {
    // The name is ours now; the capture writes the file under it.
    close(made.Release());
    auto recorder = OpenGifRecorder(made.Path());
    if (auto* cause = std::get_if<std::string>(&recorder)) return *cause;
    recorder_ = std::move(std::get<std::unique_ptr<Recorder>>(recorder));
    return {};
  });
  if (placed.path.empty()) {
    HoldEndings(false);
    const std::string line = "not recording: " + placed.refusals;
    return {line, line};
  }
  path_ = Printable(placed.path);
  frames_ = 0;
  std::string line = "recording " + path_ + " (F9 stops)";
  if (!placed.refusals.empty()) line += " (" + placed.refusals + ")";
  return {"", line};
}

SaveReport KeyRecording::Stop() {
  if (!recorder_) return {};
  const std::string cause = Finish();
  SaveReport report =
      cause.empty() ? SaveReport{"saved " + path_, "recording saved as " + path_ + " (" +
                                                       std::to_string(frames_) + " frames shown)"}
                    : Stopped(cause);
  path_.clear();
  return report;
}

SaveReport KeyRecording::Record(const FrameBytes& frame, const PaletteBytes& palette) {
  if (!recorder_) return {};
  // Counted before the write, so a failure names the frame that failed: when the third write
  // fails, the report says frame 3.
  ++frames_;
  const std::string cause = recorder_->Record(frame, palette);
  if (cause.empty()) return {};
  // The write's cause is the one reported; Finish must still run, to drop the recorder and release
  // the endings.
  static_cast<void>(Finish());
  SaveReport report = Stopped(cause);
  // Cleared only now, as Stopped puts path_ in its line.
  path_.clear();
  return report;
}

std::string KeyRecording::Finish() {
  std::string cause = recorder_->Finish();
  recorder_.reset();
  HoldEndings(false);
  return cause;
}

SaveReport KeyRecording::Stopped(const std::string& cause) {
  const std::string line = "recording stopped at frame " + std::to_string(frames_) + ": " + cause +
                           "; " + path_ + " holds the frames before";
  return {line, line};
}

}  // namespace platform
