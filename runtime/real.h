// Real: a stored value with a 40-bit significand and an 8-bit exponent range.
#pragma once

#include "runtime/extended.h"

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

  // Rounds an Extended to the nearest value a Real can hold, as a store does.
  static Extended Narrow(Extended value);

 private:
  Extended value_ = 0;
};
