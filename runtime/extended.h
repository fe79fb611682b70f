// Extended: the precision in which every non-integer value is computed.
#pragma once

#include <cstdint>

#if FACETOR_SOFT_EXTENDED

// Where long double is not the x87 80-bit type (or when the build asks for it) the same
// arithmetic is done in integers, so the frames are the same bits on every target.
#include "runtime/soft_extended.h"

using Extended = SoftExtended;

// ±significand × 2^exponent, exactly: a constant with all 64 bits.
constexpr Extended ExactExtended(std::uint64_t significand, int exponent) {
  return SoftExtended::FromSignificand(significand, exponent);
}

#else

#include <cfloat>
#include <cmath>

// The frames are exact only with a 64-bit significand rounded to nearest even, which on
// x86-64 is the x87 80-bit long double.
static_assert(LDBL_MANT_DIG == 64,
              "Facetor's frames need an extended type with a 64-bit significand; this target's "
              "long double is not the x87 80-bit type: configure with -DFACETOR_SOFT_EXTENDED=ON");

using Extended = long double;

// ±significand × 2^exponent, exactly: a 64-bit significand fits, and each halving or doubling
// is exact, so this is a constant expression on every compiler.
constexpr Extended ExactExtended(std::uint64_t significand, int exponent) {
  Extended value = static_cast<Extended>(significand);
  for (; exponent > 0; --exponent) value *= 2;
  for (; exponent < 0; ++exponent) value /= 2;
  return value;
}

// Square root, correctly rounded to the 64-bit significand.
inline Extended Sqrt(Extended x) {
  return sqrtl(x);
}

// Sine and cosine of an argument in 0..pi/4, as the angle tables take them.
inline Extended Sin(Extended x) {
  return sinl(x);
}
inline Extended Cos(Extended x) {
  return cosl(x);
}

#endif
