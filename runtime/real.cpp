#include "runtime/real.h"

#include "runtime/stop.h"

Extended Real::Narrow(Extended value) {
#if FACETOR_SOFT_EXTENDED
  const Extended narrowed = NarrowToReal(value);
  if (Abs(narrowed) >= ExactExtended(1, 127)) RunError(FloatingPointOverflow, "a Real store beyond 2^127");
  return narrowed;
#else
  Extended magnitude = fabsl(value);
  if (!(magnitude >= 0x1p-128L)) return 0;
  int exponent = 0;
  frexpl(magnitude, &exponent);
  // Scaled into [2^39, 2^40) the cut lies at the binary point; adding a half and flooring is
  // exact there and sends a tie up in magnitude.
  Extended scaled = floorl(ldexpl(magnitude, 40 - exponent) + 0.5L);
  Extended narrowed = ldexpl(scaled, exponent - 40);
  if (narrowed >= 0x1p127L) RunError(FloatingPointOverflow, "a Real store beyond 2^127");
  return std::signbit(value) ? -narrowed : narrowed;
#endif
}
