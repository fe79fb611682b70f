// Truncating division by a small divisor, by one multiplication: the flat fill's edge steps over
// the row counts of triangles no taller than the frame, without the divider's latency.
#pragma once

#include <cstdint>

#include "fast/level_namespace.h"

namespace fast::FACETOR_LEVEL {

// The largest divisor DivideShort takes.
inline constexpr int MaxShortDivisor = 255;

// For each divisor d, s = 31 + the bits of d - 1 and m = 2^s / d rounded up; for d = 0, m = 0.
struct Reciprocals {
  struct Entry {
    std::uint64_t m, s;
  };
  Entry of[MaxShortDivisor + 1];
  constexpr Reciprocals() : of{} {
    for (int d = 1; d <= MaxShortDivisor; ++d) {
      int bits = 0;
      while ((1 << bits) < d) ++bits;
      const std::uint64_t s = 31 + bits;
      of[d] = {((std::uint64_t{1} << s) + d - 1) / d, s};
    }
  }
};
inline constexpr Reciprocals reciprocals;

// n / d truncated toward zero for |n| < 2^31 and 1 <= d <= MaxShortDivisor; 0 for d = 0. Since
// m d = 2^s + e with 0 <= e < d <= 2^(s - 31), |n| m / 2^s = |n| / d + |n| e / (d 2^s) exceeds
// |n| / d by less than 1 / d, too little to reach the next whole number; and |n| m < 2^63.
inline std::int32_t DivideShort(std::int32_t n, int d) {
  const Reciprocals::Entry& r = reciprocals.of[d];
  const auto sign = static_cast<std::uint32_t>(n >> 31);
  const std::uint64_t magnitude = (static_cast<std::uint32_t>(n) ^ sign) - sign;
  const auto q = static_cast<std::uint32_t>((magnitude * r.m) >> r.s);
  return static_cast<std::int32_t>((q ^ sign) - sign);
}

}  // namespace fast::FACETOR_LEVEL
