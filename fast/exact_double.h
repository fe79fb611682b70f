// The rotation's and the projection's roundings computed in double where a bound on the
// rounding error proves that the extended computation rounds to the same integer; the callers
// compute the rest, ties and near-ties, in Extended.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

// Double must be evaluated as double (not in a wider register) for the bounds below to hold;
// so it is on x86-64, aarch64, arm and WebAssembly.
#if FLT_EVAL_METHOD == 0
#define FACETOR_EXACT_DOUBLE 1
#else
#define FACETOR_EXACT_DOUBLE 0
#endif

#if FACETOR_EXACT_DOUBLE

// How close to a half-integer a double sum of the rotation, or a double quotient of the
// projection, may lie before the bounds below no longer decide its rounding: the one-value paths
// and the lanes of fast/x86/transform_lanes.h test the same distances.
inline constexpr double RotationNearTie = 0x1p-30;
inline constexpr double QuotientNearTie = 0x1p-20;

// Round(((q + x m1) + y m2) + z m3) of the rotation, where q, x, y, z are 16-bit integers and
// m1, m2, m3 coefficients of 40 significant bits (all exact in double) of magnitude at most 2
// (each is a product of table values or a sum of two such, which are at most 1). Every product
// is then below 2^16 and every partial sum below 2^15 + 3 * 2^16 < 2^18. In double each of the
// three products and three sums is rounded once, by at most half a unit in the last place:
// 2^-37 for a product and 2^-35 for a sum, together below 2^-33. The extended computation forms
// the products exactly (16 + 40 bits fit in 64) and rounds the three sums by at most 2^-46
// each. The two sums therefore differ by less than 2^-32. When the double sum lies further than
// 2^-30 from every half-integer, the extended sum lies on the same side of the same half-integers
// and is no tie, so both round to the same nearest integer. Gives false for the rest (the double
// sum within 2^-30 of a half-integer, one in 2^29 of random sums), which the caller computes in
// Extended. lrint rounds in the current mode; whatever the mode, the result is taken only when
// it is the nearest integer by the distance test.
inline bool RotatedInDouble(double q, double x, double y, double z, double m1, double m2, double m3,
                            std::int32_t& rounded) {
  const double sum = ((q + x * m1) + y * m2) + z * m3;
  const long nearest = std::lrint(sum);
  if (!(std::fabs(sum - static_cast<double>(nearest)) < 0.5 - RotationNearTie)) return false;
  rounded = static_cast<std::int32_t>(nearest);
  return true;
}

// Round(n / d) of the projection, where n = 256 a with a 16-bit (so |n| < 2^24) and d a non-zero
// 16-bit divisor. The double quotient is within half a unit in the last place of the exact one:
// |n / d| < 2^24, so within 2^-29. The extended quotient is within 2^-40. A quotient that is not
// a tie is at least 1 / (2 |d|) >= 2^-16 from every half-integer, so both roundings give the
// nearest integer of the exact quotient; a tie is exactly a half-integer in double too. Gives
// false for ties (the double quotient within 2^-20 of a half-integer is only ever one), which
// the caller rounds in Extended, to the even neighbour.
inline bool QuotientInDouble(std::int32_t n, std::int32_t d, std::int32_t& rounded) {
  const double quotient = static_cast<double>(n) / static_cast<double>(d);
  const long nearest = std::lrint(quotient);
  if (!(std::fabs(quotient - static_cast<double>(nearest)) < 0.5 - QuotientNearTie)) return false;
  rounded = static_cast<std::int32_t>(nearest);
  return true;
}

#endif
