// The screen probe's picture: colour bands, reversed in the lower half, to check where each frame
// pixel lands and in which colour.
#pragma once

#include <cstdint>

#include "platform/frame.h"

inline constexpr int ProbeBands = 8;
inline constexpr int ProbeBandWidth = platform::FrameWidth / ProbeBands;

// The palette: entries 1..8 are the bands' colours (6-bit), the rest black.
inline platform::PaletteBytes ProbePalette() {
  constexpr std::uint8_t Colours[ProbeBands][3] = {{63, 0, 0},   {0, 63, 0},  {0, 0, 63},
                                                   {63, 63, 0},  {63, 0, 63}, {0, 63, 63},
                                                   {63, 63, 63}, {21, 42, 10}};
  platform::PaletteBytes palette{};
  for (int band = 0; band < ProbeBands; ++band) {
    for (int c = 0; c < 3; ++c) palette[(band + 1) * 3 + c] = Colours[band][c];
  }
  return palette;
}

// The frame, its bands shifted left by shift pixels.
inline platform::FrameBytes ProbeFrame(int shift = 0) {
  platform::FrameBytes frame{};
  for (int y = 0; y < platform::FrameHeight; ++y) {
    for (int x = 0; x < platform::FrameWidth; ++x) {
      int band = ((x + shift) % platform::FrameWidth) / ProbeBandWidth;
      if (y >= platform::FrameHeight / 2) band = ProbeBands - 1 - band;
      frame[y * platform::FrameWidth + x] = static_cast<std::uint8_t>(band + 1);
    }
  }
  return frame;
}
