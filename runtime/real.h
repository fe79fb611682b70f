// Real: a stored value with a 40-bit significand and an 8-bit exponent range.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/extended.h"
#include "runtime/stop.h"

// Every store narrows an Extended to 40 bits, rounding by the first bit cut off (an exact half
// goes away from zero); magnitudes below 2^-128 are stored as 0. Reading gives the stored value
// back exactly, so arithmetic on Reals is carried out in Extended.
class Real {
 public:
  constexpr Real() = default;
  Real(Extended value) : value_(Narrow(value)) {}  // NOLINT: stores are implicit on purpose

  operator Extended() const { return value_; }  // NOLINT

#if FACETOR_SOFT_EXTENDED
  // An integer or a double is stored directly, as into a long double: through the soft type it
  // would take two conversions, which `Real r = 1;` does not make.
  Real(int value) : Real(Extended(value)) {}     // NOLINT
  Real(double value) : Real(Extended(value)) {}  // NOLINT
#endif

  // Rounds an Extended to the nearest value a Real can hold, as a store does; inline on the x87,
  // where it works on the bits (every rotation stores nine coefficients each frame).
#if FACETOR_SOFT_EXTENDED
  static Extended Narrow(Extended value);
#else
  static inline Extended Narrow(Extended value);
#endif

 private:
  Extended value_ = 0;
};

#if !FACETOR_SOFT_EXTENDED
inline Extended Real::Narrow(Extended value) {
  // Worked on the bits of the x87 format: a 64-bit significand with its leading bit explicit,
  // then 15 bits of exponent biased by 16383 and the sign. Keeping 40 bits cuts 24; adding half
  // of the last kept bit and clearing the cut ones rounds by the first bit cut off, a tie away
  // from zero. A carry out of the top bit leaves the value 2^64 x 2^e, which is 2^63 x 2^(e+1).
  constexpr int Bias = 16383;
  constexpr int ExponentBits = 0x7FFF;
  constexpr std::uint64_t Half = std::uint64_t{1} << 23;
  constexpr std::uint64_t Cut = (std::uint64_t{1} << 24) - 1;
  static_assert(sizeof(Extended) >= 10);
  std::uint64_t significand = 0;
  std::uint16_t signAndExponent = 0;
  std::memcpy(&significand, &value, 8);
  std::memcpy(&signAndExponent, reinterpret_cast<const char*>(&value) + 8, 2);
  int exponent = signAndExponent & ExponentBits;
  // Below 2^-128 (zeros and the x87's own subnormals included) a Real holds 0; so it does for
  // a NaN, which compares with nothing.
  if (exponent < Bias - 128) return 0;
  if (exponent == ExponentBits) {
    if (significand << 1 != 0) return 0;
    RunError(FloatingPointOverflow, "a Real store beyond 2^127");
  }
  const std::uint64_t rounded = significand + Half;
  if (rounded < significand) {
    significand = std::uint64_t{1} << 63;
    ++exponent;
  } else {
    significand = rounded & ~Cut;
  }
  if (exponent >= Bias + 127) RunError(FloatingPointOverflow, "a Real store beyond 2^127");
  signAndExponent = static_cast<std::uint16_t>((signAndExponent & 0x8000) | exponent);
  Extended narrowed = 0;
  std::memcpy(&narrowed, &significand, 8);
  std::memcpy(reinterpret_cast<char*>(&narrowed) + 8, &signAndExponent, 2);
  return narrowed;
}
#endif
