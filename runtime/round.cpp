#include "runtime/round.h"

#include "runtime/stop.h"

std::int32_t Round(Extended value, Loc where) {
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
