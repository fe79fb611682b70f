// The picture the platform shows: a 320x200 frame of palette indices and its 256-entry palette.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

inline constexpr int FrameWidth = 320;
inline constexpr int FrameHeight = 200;
inline constexpr int FrameSize = FrameWidth * FrameHeight;
inline constexpr int PaletteEntries = 256;

// Row-major, 320 bytes a row, pixel (0, 0) at the top left.
using FrameBytes = std::array<std::uint8_t, FrameSize>;

// Red, green and blue of entries 0..255 in that order, each a 6-bit DAC value (0..63).
using PaletteBytes = std::array<std::uint8_t, PaletteEntries * 3>;

// Widens a 6-bit DAC component to 8 bits, so that 0 stays 0 and 63 becomes 255.
constexpr std::uint8_t Widen(std::uint8_t dac) {
  return static_cast<std::uint8_t>((dac << 2) | (dac >> 4));
}

}  // namespace platform
