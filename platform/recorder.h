// Recorder: writes every presented frame to a capture file.
#pragma once

#include <string>

#include "platform/frame.h"

namespace platform {

class Recorder {
 public:
  Recorder() = default;
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;
  // Finishes the file, if Finish has not, so that what was recorded so far can be read.
  virtual ~Recorder() = default;

  // Adds one presented frame; it is in the file when this returns empty. Otherwise it gives the
  // cause ("No space left on device"): the file then holds every frame before this one, complete
  // and readable, and records nothing more.
  [[nodiscard]] virtual std::string Record(const FrameBytes& frame,
                                           const PaletteBytes& palette) = 0;

  // Completes the file after the last frame; gives the cause when that could not be written.
  [[nodiscard]] virtual std::string Finish() = 0;
};

}  // namespace platform
