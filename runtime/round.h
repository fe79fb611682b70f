// Round: the one conversion from a non-integer value to an integer.
#pragma once

#include <cstdint>

#include "runtime/extended.h"
#include "runtime/stop.h"

// Nearest integer, an exact half to the even neighbour, as a 32-bit result; a value beyond the
// 32-bit range stops with run-time error 201. Inline: the geometry rounds every coordinate of
// every point and normal each frame.
inline std::int32_t Round(Extended value, Loc where = Loc()) {
#if FACETOR_SOFT_EXTENDED
  std::int32_t result = 0;
  if (!RoundToInt32(value, result)) [[unlikely]]
    RunError(RangeCheckError, where);
  return result;
#else
  // Exactly the values that round into the 32-bit range; a NaN fails both comparisons.
  if (!(value >= -2147483648.5L && value < 2147483647.5L)) [[unlikely]]
    RunError(RangeCheckError, where);
  // The conversion rounds in the current mode, nearest with ties to even, in one instruction.
  return static_cast<std::int32_t>(__builtin_llrintl(value));
#endif
}
