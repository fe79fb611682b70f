// What the two triangle fills share: the frame's last row and column, the corner sort, and
// 32-bit fixed-point arithmetic that wraps around like the machine's registers. Far outside the
// frame the edges may wrap, which changes the pixels painted but never where a fill writes,
// since every span is clipped to the frame before it is stored.
#pragma once

#include <cstdint>
#include <utility>

#include "display/display.h"

inline constexpr int LastColumn = FrameWidth - 1;
inline constexpr int LastRow = FrameHeight - 1;

// One corner of a triangle: its pixel and, for the Gouraud fill, its colour.
struct Corner {
  std::int16_t x, y, c;
};

// Sorts the corners top to bottom by three compare-exchanges, 1 with 2, 1 with 3, 2 with 3;
// tied corners keep their order, which can matter for slivers.
inline void SortCorners(Corner& a, Corner& b, Corner& c) {
  if (a.y > b.y) std::swap(a, b);
  if (a.y > c.y) std::swap(a, c);
  if (b.y > c.y) std::swap(b, c);
}

// A corner's x as a 16.16 position.
inline constexpr std::int32_t Fixed16(std::int16_t x) {
  return std::int32_t{x} * 65536;
}

// The 32-bit sum a + b, wrapping around.
inline std::int32_t Add32Wrap(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// The 32-bit difference a - b, wrapping around.
inline std::int32_t Sub32Wrap(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// The 32-bit product a * b, wrapping around.
inline std::int32_t Mul32Wrap(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// The edge step of a 16.16 difference over dy rows, dy taken as a signed 16-bit number (never 0
// where the fills divide); the one quotient that leaves 32 bits, -2^31 / -1, wraps instead of
// trapping.
inline std::int32_t EdgeStep(std::int32_t difference, int dy) {
  const std::int32_t divisor = static_cast<std::int16_t>(dy);
  if (divisor == -1) return Sub32Wrap(0, difference);
  return difference / divisor;
}
