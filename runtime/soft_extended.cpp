#include "runtime/soft_extended.h"

#include <cmath>
#include <cstring>
#include <ostream>
#include <utility>

#include "runtime/stop.h"
#include "runtime/wide.h"

namespace {

constexpr std::uint64_t TopBit = std::uint64_t{1} << 63;
constexpr std::uint64_t AllOnes = ~std::uint64_t{0};

// An invalid floating-point operation: an infinity, a NaN, a root of a negative number.
constexpr int InvalidFloatingPointOperation = 207;

// The one rounding step of every operation: ±magnitude × 2^exponent, with magnitude the exact
// result or the exact result's leading bits with a 1 or-ed into bit 0 when anything nonzero
// lies below. That sticky bit stands in for the whole tail only while it sits at least two
// places below the last kept bit, so such a magnitude must have 66 or more bits.
SoftExtended RoundToNearestEven(bool negative, std::int64_t exponent, Wide magnitude) {
  const int length = BitLength(magnitude);
  std::int64_t leading = exponent + length - 1;  // the exponent of the leading bit
  std::uint64_t significand;
  if (length <= 64) {
    significand = magnitude.low << (64 - length);
  } else {
    const int cut = length - 64;
    significand = (magnitude >> cut).low;
    const Wide rest = magnitude & (WideBit(cut) - ToWide(1));
    const Wide half = WideBit(cut - 1);
    if (rest > half || (rest == half && (significand & 1) != 0)) {
      if (++significand == 0) {  // carried out of the top: the next power of two
        significand = TopBit;
        ++leading;
      }
    }
  }
  // Operands' exponents lie within +-16383, so this stays far inside an int.
  return SoftExtended::FromSignificand(significand, static_cast<int>(leading - 63), negative);
}

// The exponent of a value's last significand bit: value = ±significand × 2^(this).
std::int64_t LastBitExponent(SoftExtended x) {
  return std::int64_t{x.Exponent()} - 63;
}

// True when |a| < |b|.
bool MagnitudeBelow(SoftExtended a, SoftExtended b) {
  if (a.IsZero() || b.IsZero()) return !b.IsZero();
  if (a.Exponent() != b.Exponent()) return a.Exponent() < b.Exponent();
  return a.Significand() < b.Significand();
}

// The largest r with r * r <= n, for n in [2^126, 2^128), whose root fills 64 bits. A double
// square root gives the first 50-odd bits, one Newton step the rest, and exact integer checks
// settle the last unit, so the result does not depend on the target's floating point.
std::uint64_t IntegerSquareRoot(Wide n) {
  const double estimate = std::sqrt(ToDouble(n));
  std::uint64_t root = estimate >= 0x1p64 ? AllOnes : static_cast<std::uint64_t>(estimate);
  const Wide newton = (ToWide(root) + Divide(n, root).quotient) >> 1;
  root = newton.high != 0 ? AllOnes : newton.low;
  while (Multiply(root, root) > n) --root;
  while (root != AllOnes && Multiply(root + 1, root + 1) <= n) ++root;
  return root;
}

// The terms of the series after the first: the first one left out, x^24/24! or x^25/25!, is
// below 2^-79 at x = 1, far past the last of the 64 bits.
constexpr int SeriesTerms = 11;

}  // namespace

void SoftExtended::Overflow() {
  RunError(FloatingPointOverflow, "an extended result beyond 2^16384");
}

void SoftExtended::InvalidOperation() {
  RunError(InvalidFloatingPointOperation, "an extended infinity or NaN");
}

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
// The x87 format in memory: 64 significand bits with the leading one explicit, then 15 exponent
// bits biased by 16383 and the sign.
SoftExtended SoftExtended::FromX87(long double value) {
  static_assert(std::endian::native == std::endian::little);
  std::uint64_t significand = 0;
  std::uint16_t signAndExponent = 0;
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &value, sizeof value);
  std::memcpy(&significand, bytes, sizeof significand);
  std::memcpy(&signAndExponent, bytes + 8, sizeof signAndExponent);
  const bool negative = (signAndExponent & 0x8000) != 0;
  const int field = signAndExponent & 0x7FFF;
  if (field == 0x7FFF || (field != 0 && (significand & TopBit) == 0)) InvalidOperation();
  if (field == 0) return Zero(negative);  // zero, or a subnormal flushed like every result
  return Make(negative, field - 16383, significand);
}

SoftExtended::operator long double() const {
  const auto field = static_cast<std::uint16_t>(IsZero() ? 0 : exponent_ + 16383);
  const auto signAndExponent = static_cast<std::uint16_t>(field | (negative_ ? 0x8000 : 0));
  long double value = 0;
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &significand_, sizeof significand_);
  std::memcpy(bytes + 8, &signAndExponent, sizeof signAndExponent);
  std::memcpy(&value, bytes, sizeof value);
  return value;
}
#else
SoftExtended::operator long double() const {
  const long double magnitude = ldexpl(static_cast<long double>(significand_), exponent_ - 63);
  return negative_ ? -magnitude : magnitude;
}
#endif

SoftExtended::operator double() const {
  return static_cast<double>(static_cast<long double>(*this));
}

SoftExtended& SoftExtended::operator+=(SoftExtended other) {
  return *this = *this + other;
}
SoftExtended& SoftExtended::operator-=(SoftExtended other) {
  return *this = *this - other;
}
SoftExtended& SoftExtended::operator*=(SoftExtended other) {
  return *this = *this * other;
}
SoftExtended& SoftExtended::operator/=(SoftExtended other) {
  return *this = *this / other;
}

SoftExtended operator+(SoftExtended a, SoftExtended b) {
  if (b.IsZero()) {
    // Two zeros add to -0 only when both are -0.
    return a.IsZero() ? SoftExtended::FromSignificand(0, 0, a.IsNegative() && b.IsNegative()) : a;
  }
  if (a.IsZero()) return b;
  if (MagnitudeBelow(a, b)) std::swap(a, b);
  // The larger significand sits 62 places up, leaving room for the carry of a sum and below
  // it guard bits for the smaller one's shifted-out part, whose remains go into the sticky bit.
  const Wide large = ToWide(a.Significand()) << 62;
  const Wide small = ToWide(b.Significand()) << 62;
  const std::int64_t distance = std::int64_t{a.Exponent()} - b.Exponent();
  Wide aligned = ToWide(1);
  if (distance < 127) {
    const int places = static_cast<int>(distance);
    aligned = small >> places;
    if ((aligned << places) != small) aligned.low |= 1;
  }
  const Wide magnitude = a.IsNegative() == b.IsNegative() ? large + aligned : large - aligned;
  if (magnitude == Wide{}) return SoftExtended();  // an exact cancellation gives +0
  return RoundToNearestEven(a.IsNegative(), LastBitExponent(a) - 62, magnitude);
}

SoftExtended operator-(SoftExtended a, SoftExtended b) {
  return a + -b;
}

SoftExtended operator*(SoftExtended a, SoftExtended b) {
  const bool negative = a.IsNegative() != b.IsNegative();
  if (a.IsZero() || b.IsZero()) return SoftExtended::FromSignificand(0, 0, negative);
  return RoundToNearestEven(negative, LastBitExponent(a) + LastBitExponent(b),
                            Multiply(a.Significand(), b.Significand()));
}

SoftExtended operator/(SoftExtended a, SoftExtended b) {
  if (b.IsZero()) RunError(DivisionByZero, "an extended division by zero");
  const bool negative = a.IsNegative() != b.IsNegative();
  if (a.IsZero()) return SoftExtended::FromSignificand(0, 0, negative);
  // Long division in two 64-bit steps: 2^63 a / b has 63 or 64 bits, the remainder's next 64
  // bits follow, and whatever is left sets the sticky bit.
  const std::uint64_t divisor = b.Significand();
  const WideQuotient high = DivideNarrow(ToWide(a.Significand()) << 63, divisor);
  const WideQuotient low = DivideNarrow({high.remainder, 0}, divisor);
  const bool inexact = low.remainder != 0;
  const Wide quotient{high.quotient.low, low.quotient.low | (inexact ? 1 : 0)};
  return RoundToNearestEven(negative, std::int64_t{a.Exponent()} - b.Exponent() - 127, quotient);
}

SoftExtended Sqrt(SoftExtended x) {
  if (x.IsZero()) return x;
  if (x.IsNegative())
    RunError(InvalidFloatingPointOperation, "the square root of a negative number");
  // Shift the significand up 63 or 64 places so the power of two left over is even; the root
  // of the 128-bit integer then has exactly 64 bits. A root never falls on a tie, so it rounds
  // up exactly when n - r^2 > r, i.e. when n lies at or above (r + 1/2)^2.
  const std::int64_t power = LastBitExponent(x);
  const int shift = (power & 1) != 0 ? 63 : 64;
  const Wide n = ToWide(x.Significand()) << shift;
  std::uint64_t root = IntegerSquareRoot(n);
  std::int64_t exponent = (power - shift) / 2;
  if (n - Multiply(root, root) > ToWide(root)) {
    if (++root == 0) {
      root = TopBit;
      ++exponent;
    }
  }
  return SoftExtended::FromSignificand(root, static_cast<int>(exponent), false);
}

SoftExtended Ldexp(SoftExtended x, int n) {
  if (x.IsZero()) return x;
  const std::int64_t exponent = LastBitExponent(x) + n;
  const std::int64_t limit = 1 << 20;  // far past the range either way, and fits an int
  const std::int64_t clamped = exponent > limit ? limit : exponent < -limit ? -limit : exponent;
  return SoftExtended::FromSignificand(x.Significand(), static_cast<int>(clamped), x.IsNegative());
}

SoftExtended Frexp(SoftExtended x, int* exponent) {
  if (x.IsZero()) {
    *exponent = 0;
    return x;
  }
  *exponent = x.Exponent() + 1;
  return SoftExtended::FromSignificand(x.Significand(), -64, x.IsNegative());
}

SoftExtended Sin(SoftExtended x) {
  if (Abs(x) > 1) RunError(InvalidFloatingPointOperation, "a sine argument beyond 1");
  // x (1 - x^2/(2*3) (1 - x^2/(4*5) (1 - ...))), innermost term first.
  const SoftExtended square = x * x;
  SoftExtended sum = 1;
  for (int k = SeriesTerms; k >= 1; --k) sum = 1 - square * sum / ((2 * k) * (2 * k + 1));
  return x * sum;
}

SoftExtended Cos(SoftExtended x) {
  if (Abs(x) > 1) RunError(InvalidFloatingPointOperation, "a cosine argument beyond 1");
  // 1 - x^2/(1*2) (1 - x^2/(3*4) (1 - ...)), innermost term first.
  const SoftExtended square = x * x;
  SoftExtended sum = 1;
  for (int k = SeriesTerms; k >= 1; --k) sum = 1 - square * sum / ((2 * k - 1) * (2 * k));
  return sum;
}

SoftExtended NarrowToReal(SoftExtended x) {
  if (x.IsZero() || x.Exponent() < -128) return SoftExtended();
  // 24 bits are cut; bit 23 is the first of them.
  constexpr std::uint64_t cutMask = (std::uint64_t{1} << 24) - 1;
  std::uint64_t kept = x.Significand() & ~cutMask;
  int exponent = x.Exponent();
  if ((x.Significand() & (std::uint64_t{1} << 23)) != 0) {
    kept += std::uint64_t{1} << 24;
    if (kept == 0) {
      kept = TopBit;
      ++exponent;
    }
  }
  return SoftExtended::FromSignificand(kept, exponent - 63, x.IsNegative());
}

bool RoundToInt32(SoftExtended x, std::int32_t& result) {
  std::uint64_t magnitude = 0;
  if (!x.IsZero() && x.Exponent() >= 0) {
    if (x.Exponent() > 31) return false;  // 2^32 and up
    const int cut = 63 - x.Exponent();    // 32..63 fraction bits
    magnitude = x.Significand() >> cut;
    const std::uint64_t rest = x.Significand() & ((std::uint64_t{1} << cut) - 1);
    const std::uint64_t half = std::uint64_t{1} << (cut - 1);
    if (rest > half || (rest == half && (magnitude & 1) != 0)) ++magnitude;
  } else if (!x.IsZero() && x.Exponent() == -1) {
    magnitude = x.Significand() > TopBit ? 1 : 0;  // in [0.5, 1): only 0.5 itself goes to 0
  }
  if (magnitude > (x.IsNegative() ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1))
    return false;
  result = x.IsNegative() ? static_cast<std::int32_t>(0 - magnitude)
                          : static_cast<std::int32_t>(magnitude);
  return true;
}

std::ostream& operator<<(std::ostream& out, SoftExtended x) {
  if (x.IsNegative()) out << '-';
  if (x.IsZero()) return out << '0';
  const std::ios_base::fmtflags flags = out.flags();
  out << "0x" << std::hex << std::uppercase << x.Significand() << std::dec << 'p'
      << LastBitExponent(x);
  out.flags(flags);
  return out;
}
