// Extended: the precision in which every non-integer value is computed.
#pragma once

#include <cfloat>
#include <cmath>

// The frames are exact only with a 64-bit significand rounded to nearest even, which on
// x86-64 is the x87 80-bit long double.
static_assert(LDBL_MANT_DIG == 64,
              "Facetor's frames need an extended type with a 64-bit significand; this target's "
              "long double is not the x87 80-bit type");

using Extended = long double;

// Square root, correctly rounded to the 64-bit significand.
inline Extended Sqrt(Extended x) {
  return sqrtl(x);
}
