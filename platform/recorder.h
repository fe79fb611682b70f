// Recorder: writes every presented frame to a capture file.
#pragma once

#include "platform/frame.h"

namespace platform {

class Recorder {
 public:
  Recorder() = default;
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;
  // Completes the file, so that what was recorded so far can be read.
  virtual ~Recorder() = default;

  // Adds one presented frame; it is in the file when this returns.
  virtual void Record(const FrameBytes& frame, const PaletteBytes& palette) = 0;
};

}  // namespace platform
