/*
 * Narrows soft-extended stores, stopping on overflow.
 */
#include "runtime/real.h"

#include "runtime/stop.h"

#if FACETOR_SOFT_EXTENDED
Extended Real::Narrow(Extended value) {
  const Extended narrowed = NarrowToReal(value);
  // Tested after rounding, which can carry up to 2^127.
  if (Abs(narrowed) >= ExactExtended(1, 127))
    RunError(FloatingPointOverflow, "a Real store beyond 2^127");
  return narrowed;
}
#endif
