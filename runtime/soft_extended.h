// SoftExtended: the x87's 64-bit-significand arithmetic done with integers, so that a target
// without the 80-bit long double (aarch64, WebAssembly) computes the same bits.
#pragma once

#include <bit>
#include <cfloat>
#include <compare>
#include <cstdint>
#include <iosfwd>
#include <type_traits>

// A sign, a 64-bit significand with its leading bit explicit, and an exponent with the x87's
// range: every value is ±significand × 2^(exponent - 63) with the significand in [2^63, 2^64),
// or a signed zero. Every operation rounds to nearest, ties to even, exactly as the x87 does
// with 64-bit precision control.
//
// What it leaves out, because the engine never needs it:
// - Subnormals: a result below 2^-16382 (the x87's smallest normal) becomes a zero of its sign,
//   where the x87 would give a subnormal; the engine's values never come near it.
// - Infinities and NaN: a result beyond the range stops with run-time error 205, a division by
//   zero with 200, and the square root of a negative number, or an infinity or NaN converted
//   in, with 207, where the x87 would go on with an infinity or a NaN.
class SoftExtended {
 public:
  static constexpr int MinExponent = -16382;
  static constexpr int MaxExponent = 16383;

  // +0.
  constexpr SoftExtended() = default;

  // Integers convert exactly; int16 and int32 arrive through int, int64 through long or long
  // long. Implicit, so that an integer mixes with an extended value as with long double.
  constexpr SoftExtended(int value) : SoftExtended(FromInteger(value)) {}        // NOLINT
  constexpr SoftExtended(long value) : SoftExtended(FromInteger(value)) {}       // NOLINT
  constexpr SoftExtended(long long value) : SoftExtended(FromInteger(value)) {}  // NOLINT
  // A double converts exactly (53 bits fit in 64) on every target, so it is implicit too.
  constexpr SoftExtended(double value) : SoftExtended(FromDouble(value)) {}  // NOLINT
  // Explicit: long double arithmetic is x87 only on x86, so in a soft build any long double
  // expression that would silently compute in another precision must be spelled out. A long
  // double wider than 64 bits is rounded to nearest even; an exact literal stays exact.
  constexpr explicit SoftExtended(long double value) : SoftExtended(FromLongDouble(value)) {}
  // So that an implicit long double names itself in the error instead of meeting the
  // int, long, long long and double constructors as an ambiguity.
  template <typename T>
  requires std::is_same_v<T, long double> SoftExtended(T)
  = delete;  // NOLINT

  // ±significand × 2^exponent, exactly: the way to write a constant with all 64 bits, e.g.
  // pi as FromSignificand(0xC90FDAA22168C235, -62).
  static constexpr SoftExtended FromSignificand(std::uint64_t significand, int exponent,
                                                bool negative = false) {
    if (significand == 0) return Zero(negative);
    const int shift = std::countl_zero(significand);
    return Make(negative, std::int64_t{exponent} + 63 - shift, significand << shift);
  }

  // The value as a long double: exact where long double has 64 bits or more (x87, IEEE quad).
  explicit operator long double() const;
  // The value rounded to a double, for messages.
  explicit operator double() const;

  // The parts: value = ±Significand() × 2^(Exponent() - 63); a zero has significand 0.
  constexpr std::uint64_t Significand() const { return significand_; }
  constexpr int Exponent() const { return exponent_; }
  constexpr bool IsNegative() const { return negative_; }
  constexpr bool IsZero() const { return significand_ == 0; }

  constexpr SoftExtended operator-() const {
    SoftExtended negated = *this;
    negated.negative_ = !negative_;
    return negated;
  }

  // Compound assignments, each one rounded operation as the plain operator.
  SoftExtended& operator+=(SoftExtended other);
  SoftExtended& operator-=(SoftExtended other);
  SoftExtended& operator*=(SoftExtended other);
  SoftExtended& operator/=(SoftExtended other);

 private:
  // Builds the value from a significand already in [2^63, 2^64) and the exponent of its leading
  // bit: a zero below the range, a stop with 205 above it.
  static constexpr SoftExtended Make(bool negative, std::int64_t exponent,
                                     std::uint64_t significand) {
    if (exponent < MinExponent) return Zero(negative);
    if (exponent > MaxExponent) Overflow();
    SoftExtended value;
    value.negative_ = negative;
    value.exponent_ = static_cast<std::int32_t>(exponent);
    value.significand_ = significand;
    return value;
  }

  // A zero of the given sign.
  static constexpr SoftExtended Zero(bool negative) {
    SoftExtended zero;
    zero.negative_ = negative;
    return zero;
  }

  // Every integer type the constructors take fits long long.
  static constexpr SoftExtended FromInteger(long long value) {
    // Negating through unsigned keeps the most negative value defined.
    const auto magnitude = static_cast<std::uint64_t>(value);
    return FromSignificand(value < 0 ? 0 - magnitude : magnitude, 0, value < 0);
  }

  // A double's bits taken apart: exact, subnormals included.
  static constexpr SoftExtended FromDouble(double value) {
    // The builtin behind std::bit_cast, which the libc++ of some WebAssembly toolchains lacks.
    const auto bits = __builtin_bit_cast(std::uint64_t, value);
    const bool negative = (bits >> 63) != 0;
    const int field = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (field == 0x7FF) InvalidOperation();
    if (field == 0)
      return fraction == 0 ? Zero(negative) : FromSignificand(fraction, -1074, negative);
    return FromSignificand(fraction | (std::uint64_t{1} << 52), field - 1075, negative);
  }

  // The x87's bits copied where long double is the x87 type at run time, else arithmetic.
  static constexpr SoftExtended FromLongDouble(long double value) {
#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
    if (!std::is_constant_evaluated()) return FromX87(value);
#endif
    return FromAnyLongDouble(value);
  }

  // Any long double format, in plain arithmetic so that it also runs at compile time: scale
  // into [0.5, 1) by exact powers of two, lift by 2^64, keep the integer part and round by the
  // fraction left over.
  static constexpr SoftExtended FromAnyLongDouble(long double value) {
    if (value != value || value - value != 0) InvalidOperation();  // NaN, infinity
    if (value == 0) return Zero(__builtin_copysignl(1.0L, value) < 0);
    const bool negative = value < 0;
    long double magnitude = negative ? -value : value;
    std::int64_t exponent = 0;  // value = magnitude × 2^exponent throughout
    for (; magnitude >= 0x1p64L; exponent += 64) magnitude *= 0x1p-64L;
    for (; magnitude < 0x1p-64L; exponent -= 64) magnitude *= 0x1p64L;
    for (; magnitude >= 1.0L; ++exponent) magnitude *= 0.5L;
    for (; magnitude < 0.5L; --exponent) magnitude *= 2.0L;
    magnitude *= 0x1p64L;
    auto significand = static_cast<std::uint64_t>(magnitude);
    const long double rest = magnitude - static_cast<long double>(significand);
    if (rest > 0.5L || (rest == 0.5L && (significand & 1) != 0)) {
      if (++significand == 0) {
        significand = std::uint64_t{1} << 63;
        ++exponent;
      }
    }
    return Make(negative, exponent - 1, significand);
  }

  // Reads the 80-bit x87 format (x86 only).
  static SoftExtended FromX87(long double value);
  // Stop with run-time error 205 (a result beyond 2^16384) or 207 (an infinity or a NaN).
  [[noreturn]] static void Overflow();
  [[noreturn]] static void InvalidOperation();

  std::uint64_t significand_ = 0;
  std::int32_t exponent_ = 0;
  bool negative_ = false;
};

// The four operations, each correctly rounded to nearest even. Division by zero stops with 200.
SoftExtended operator+(SoftExtended a, SoftExtended b);
SoftExtended operator-(SoftExtended a, SoftExtended b);
SoftExtended operator*(SoftExtended a, SoftExtended b);
SoftExtended operator/(SoftExtended a, SoftExtended b);

// Comparisons as the x87 makes them. All operators are at namespace scope, not hidden
// friends: Real converts to SoftExtended only through its own conversion operator, which
// lookup by argument type would never see.
constexpr bool operator==(SoftExtended a, SoftExtended b) {
  if (a.IsZero() || b.IsZero()) return a.IsZero() && b.IsZero();  // +0 == -0
  return a.IsNegative() == b.IsNegative() && a.Exponent() == b.Exponent() &&
         a.Significand() == b.Significand();
}

// <, <=, > and >=; weak, not strong, as +0 and -0 are equivalent but not the same value.
constexpr std::weak_ordering operator<=>(SoftExtended a, SoftExtended b) {
  if (a == b) return std::weak_ordering::equivalent;
  if (a.IsZero()) return b.IsNegative() ? std::weak_ordering::greater : std::weak_ordering::less;
  if (b.IsZero()) return a.IsNegative() ? std::weak_ordering::less : std::weak_ordering::greater;
  if (a.IsNegative() != b.IsNegative())
    return a.IsNegative() ? std::weak_ordering::less : std::weak_ordering::greater;
  const bool magnitudeBelow = a.Exponent() != b.Exponent() ? a.Exponent() < b.Exponent()
                                                           : a.Significand() < b.Significand();
  return magnitudeBelow != a.IsNegative() ? std::weak_ordering::less : std::weak_ordering::greater;
}

// Magnitude, and the sign bit (set for -0 too).
constexpr SoftExtended Abs(SoftExtended x) {
  return x.IsNegative() ? -x : x;
}
constexpr bool SignBit(SoftExtended x) {
  return x.IsNegative();
}

// The square root, correctly rounded; -0 gives -0, below zero stops with 207.
SoftExtended Sqrt(SoftExtended x);

// x × 2^n, exact unless it leaves the range (a zero below it, error 205 above it).
SoftExtended Ldexp(SoftExtended x, int n);
// Splits x into a fraction in [0.5, 1) with x's sign and a power of two, as frexpl does.
SoftExtended Frexp(SoftExtended x, int* exponent);

// Sine and cosine for |x| <= 1, which holds the 0..pi/4 that the angle tables reduce to, within
// a few units in the last of the 64 bits; a larger argument stops with 207.
SoftExtended Sin(SoftExtended x);
SoftExtended Cos(SoftExtended x);

// A store into a Real: the significand cut to 40 bits, rounded up in magnitude when the first
// bit cut off is 1; a magnitude below 2^-128 (and either zero) becomes +0. The caller checks
// the top of the Real range (2^127).
SoftExtended NarrowToReal(SoftExtended x);

// The nearest integer, an exact half to the even neighbour, into result; false, with result
// untouched, when that integer lies outside the 32-bit range.
bool RoundToInt32(SoftExtended x, std::int32_t& result);

// Writes the value exactly, in the form of a hex literal: "-0xC90FDAA22168C235p-62", "0".
std::ostream& operator<<(std::ostream& out, SoftExtended x);
