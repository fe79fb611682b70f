// The frame the fill targets paint into, fenced by guard bytes, and the checks they share.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "display/display.h"
#include "fuzz/support.h"
#include "tests/support/guarded_frame.h"

// Aborts when the fill wrote a guard byte of the frame.
inline void CheckGuards(const GuardedFrame& frame, const char* fill) {
  if (const std::string stray = frame.Stray(); !stray.empty())
    Finding(std::string(fill) + " wrote " + stray);
}

// Reads 16-bit values off the input, little-endian, zeros once it is used up.
class Values {
 public:
  Values(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::int16_t Next() {
    std::uint16_t v = 0;
    for (int k = 0; k < 2; ++k, ++at_)
      if (at_ < size_) v = static_cast<std::uint16_t>(v | data_[at_] << (8 * k));
    return static_cast<std::int16_t>(v);
  }

  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A coordinate either as given, anywhere in 16 bits, or folded into a band around the frame
// where the paintings differ; mode picks which, one bit per coordinate.
inline std::int16_t Coordinate(std::int16_t raw, bool near, int extent) {
  if (!near) return raw;
  const int band = 2 * extent;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(raw) % band - extent / 2);
}

// Reads corner k's column and row, each folded near the frame or not by its own bit of mode
// (bits 2k and 2k + 1).
inline void ReadCorner(Values& in, std::uint8_t mode, int k, std::int16_t& x, std::int16_t& y) {
  x = Coordinate(in.Next(), mode & (1 << (2 * k)), FrameWidth + 64);
  y = Coordinate(in.Next(), mode & (2 << (2 * k)), FrameHeight + 64);
}

// Whether every difference of two of the values lies within -INT16_MAX..INT16_MAX, where the fills'
// arithmetic is exact.
inline bool WithinLimits(int a, int b, int c) {
  const int lo = std::min({a, b, c});
  const int hi = std::max({a, b, c});
  return hi - lo <= INT16_MAX;
}

// The bounding rows and columns of what was painted (anything but the background).
struct Painted {
  int count = 0;
  int xlo = 1 << 30, xhi = -(1 << 30), ylo = 1 << 30, yhi = -(1 << 30);
};

inline Painted PaintedOf(const Frame& frame, std::uint8_t background) {
  Painted p;
  for (int y = 0; y < FrameHeight; ++y)
    for (int x = 0; x < FrameWidth; ++x)
      if (frame[static_cast<std::size_t>(y * FrameWidth + x)] != background) {
        ++p.count;
        p.xlo = std::min(p.xlo, x);
        p.xhi = std::max(p.xhi, x);
        p.ylo = std::min(p.ylo, y);
        p.yhi = std::max(p.yhi, y);
      }
  return p;
}
