// The GIF capture: an animated, looping GIF of the presented frames, timed as at 70 Hz.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "platform/recorder.h"

namespace platform {

// When frame n (from 0) of a run at 70 Hz starts, in the hundredths of a second GIF counts in:
// n / 70 seconds rounded to the nearest hundredth, from the frame number alone, so never drifting.
constexpr std::int64_t GifHundredths(std::int64_t frame) {
  return (frame * 20 + 7) / 14;
}

// The shortest delay a GIF viewer honours; shorter ones are slowed down to a tenth of a second.
inline constexpr int GifMinimumDelay = 2;

// Creates (or empties) the file as CaptureFile::Create does and writes its start; gives the cause
// when it cannot. The file is a complete GIF after every frame, so that it can be read even if the
// program is killed; into a FIFO or a pipe, each frame goes once its delay is known, the trailer
// at the end. A frame identical to the one before lengthens it, and a frame that would last less
// than the shortest delay is left out (the picture moves at most 50 times a second), except the
// very last one.
std::variant<std::unique_ptr<Recorder>, std::string> OpenGifRecorder(const std::string& path);

}  // namespace platform
