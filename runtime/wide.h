// Wide: an unsigned 128-bit integer as two 64-bit halves, for SoftExtended's exact products,
// quotients and roots on every target, also where the compiler has no 128-bit integer type
// (armhf, i686).
#pragma once

#include <bit>
#include <compare>
#include <cstdint>

struct Wide {
  std::uint64_t high = 0;
  std::uint64_t low = 0;

  // The halves compare high first, which is the order of the values.
  friend constexpr auto operator<=>(const Wide&, const Wide&) = default;
};

// A 64-bit value widened.
constexpr Wide ToWide(std::uint64_t value) {
  return {0, value};
}

// 2^n, for n in 0..127.
constexpr Wide WideBit(int n) {
  return n >= 64 ? Wide{std::uint64_t{1} << (n - 64), 0} : Wide{0, std::uint64_t{1} << n};
}

constexpr Wide operator+(Wide a, Wide b) {
  const std::uint64_t low = a.low + b.low;
  return {a.high + b.high + (low < a.low ? 1 : 0), low};
}

constexpr Wide operator-(Wide a, Wide b) {
  return {a.high - b.high - (a.low < b.low ? 1 : 0), a.low - b.low};
}

constexpr Wide operator&(Wide a, Wide b) {
  return {a.high & b.high, a.low & b.low};
}

// Shifts by n in 0..127 places; the bits shifted out are lost.
constexpr Wide operator<<(Wide x, int n) {
  if (n == 0) return x;
  if (n >= 64) return {x.low << (n - 64), 0};
  return {(x.high << n) | (x.low >> (64 - n)), x.low << n};
}

constexpr Wide operator>>(Wide x, int n) {
  if (n == 0) return x;
  if (n >= 64) return {0, x.high >> (n - 64)};
  return {x.high >> n, (x.low >> n) | (x.high << (64 - n))};
}

// The number of significant bits: 0 for 0.
constexpr int BitLength(Wide x) {
  return x.high != 0 ? 128 - std::countl_zero(x.high) : 64 - std::countl_zero(x.low);
}

// The exact product of two 64-bit values, from four products of 32-bit halves.
constexpr Wide Multiply(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t Half = 0xFFFFFFFF;
  const std::uint64_t lowLow = (a & Half) * (b & Half);
  const std::uint64_t lowHigh = (a & Half) * (b >> 32);
  const std::uint64_t highLow = (a >> 32) * (b & Half);
  const std::uint64_t highHigh = (a >> 32) * (b >> 32);
  // Below 3 * 2^32: the carries into the high half.
  const std::uint64_t middle = (lowLow >> 32) + (lowHigh & Half) + (highLow & Half);
  return {highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32),
          (middle << 32) | (lowLow & Half)};
}

struct WideQuotient {
  Wide quotient;
  std::uint64_t remainder = 0;
};

// n / d and n % d for a 64-bit d >= 1 and a 64-bit quotient (n.high < d): long division in
// base 2^32 with the divisor normalised, each quotient digit estimated from the top digits and
// corrected at most twice.
constexpr WideQuotient DivideNarrow(Wide n, std::uint64_t d) {
  constexpr std::uint64_t Base = std::uint64_t{1} << 32;
  const int shift = std::countl_zero(d);
  const std::uint64_t divisor = d << shift;
  const Wide shifted = n << shift;  // n.high < d, so nothing is lost
  const std::uint64_t divisorHigh = divisor >> 32, divisorLow = divisor & (Base - 1);
  const std::uint64_t top = shifted.high;
  const std::uint64_t nextHigh = shifted.low >> 32, nextLow = shifted.low & (Base - 1);

  // The digit of top:nextHigh over divisor, and the partial remainder it leaves.
  auto digit = [&](std::uint64_t dividend, std::uint64_t next) {
    std::uint64_t q = dividend / divisorHigh;
    std::uint64_t rest = dividend - q * divisorHigh;
    while (q >= Base || q * divisorLow > ((rest << 32) | next)) {
      --q;
      rest += divisorHigh;
      if (rest >= Base) break;
    }
    return q;
  };
  const std::uint64_t q1 = digit(top, nextHigh);
  const std::uint64_t middle = ((top << 32) | nextHigh) - q1 * divisor;  // exact modulo 2^64
  const std::uint64_t q0 = digit(middle, nextLow);
  const std::uint64_t rest = ((middle << 32) | nextLow) - q0 * divisor;
  return {ToWide((q1 << 32) | q0), rest >> shift};
}

// n / d and n % d for any n and a 64-bit d >= 1.
constexpr WideQuotient Divide(Wide n, std::uint64_t d) {
  const WideQuotient low = DivideNarrow({n.high % d, n.low}, d);
  return {{n.high / d, low.quotient.low}, low.remainder};
}

// The value rounded to a double (within a unit of the last place, not always to nearest).
constexpr double ToDouble(Wide x) {
  return static_cast<double>(x.high) * 0x1p64 + static_cast<double>(x.low);
}
