// SoftExtended against the x87: every operation must give the same bits as long double does on
// x86-64. The parts that need no x87 (known answers, and fingerprints of fixed workloads that
// the x87 produced) run on every target, so a soft build elsewhere is checked against them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>

#include "runtime/caught_stop.h"
#include "runtime/soft_extended.h"
#include "runtime/wide.h"
#include "tests/support/build_kind.h"

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
#define HAVE_X87 1
#else
#define HAVE_X87 0
#endif

// The engine builds where long double is the x87 type, and anywhere once its Extended is the
// soft type; its tables, stores and Round are compared with.
#if HAVE_X87 || FACETOR_SOFT_EXTENDED
#define HAVE_ENGINE 1
#include "geometry/angles.h"
#include "runtime/real.h"
#include "runtime/round.h"
#else
#define HAVE_ENGINE 0
#endif

namespace {

using X = SoftExtended;

constexpr std::uint64_t Top = std::uint64_t{1} << 63;

// SplitMix64: the same stream on every target, unlike the standard distributions.
struct Rng {
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
  }
  // A whole number in lo..hi.
  int Between(int lo, int hi) {
    return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1));
  }
  bool Coin() { return (Next() & 1) != 0; }
};

// A number of exactly `bits` significant bits (1..64).
std::uint64_t WithBits(Rng& rng, int bits) {
  const std::uint64_t top = std::uint64_t{1} << (bits - 1);
  return top | (rng.Next() & (top - 1));
}

// An odd number of exactly `bits` significant bits.
std::uint64_t OddWithBits(Rng& rng, int bits) {
  return WithBits(rng, bits) | 1;
}

// A significand with its top bit set. Uniform bits almost never meet a tie or a long carry,
// so most draws are shaped: runs of equal bits, a short tail, or next to a power of two.
std::uint64_t Significand(Rng& rng) {
  switch (rng.Next() % 5) {
    case 0: {
      std::uint64_t bits = 0;
      bool one = true;
      for (int filled = 0; filled < 64;) {
        const int run = rng.Between(1, 24);
        for (int i = 0; i < run && filled < 64; ++i, ++filled) bits = (bits << 1) | (one ? 1 : 0);
        one = !one;
      }
      return bits | Top;
    }
    case 1: {
      const int bits = rng.Between(1, 64);
      return WithBits(rng, bits) << (64 - bits);
    }
    case 2:
      return Top | (rng.Next() >> rng.Between(40, 63));
    case 3:
      return ~std::uint64_t{0} - (rng.Next() >> rng.Between(40, 63));
    default:
      return rng.Next() | Top;
  }
}

// A random value with its leading bit's exponent in lo..hi and a random sign. (Draws go into
// named values first: the order of a call's arguments differs between compilers, and the
// fingerprints below need the same stream everywhere.)
X Value(Rng& rng, int lo, int hi) {
  const std::uint64_t significand = Significand(rng);
  const int exponent = rng.Between(lo, hi);
  const bool negative = rng.Coin();
  return X::FromSignificand(significand, exponent - 63, negative);
}

// Folds a value's bits into a running fingerprint (FNV-1a over significand, exponent, sign).
std::uint64_t Fold(std::uint64_t hash, std::uint64_t word) {
  for (int i = 0; i < 8; ++i) hash = (hash ^ ((word >> (8 * i)) & 0xFF)) * 0x100000001B3;
  return hash;
}
std::uint64_t Fold(std::uint64_t hash, X x) {
  hash = Fold(hash, x.Significand());
  return Fold(hash, (static_cast<std::uint64_t>(x.IsZero() ? 0 : x.Exponent() + 16383) << 1) |
                        (x.IsNegative() ? 1 : 0));
}
constexpr std::uint64_t FoldStart = 0xCBF29CE484222325;

// The exact text of a value: comparing texts shows both values when they differ.
std::string Text(X x) {
  std::ostringstream out;
  out << x;
  return out.str();
}

// One operation and its operands; b is unused by a square root.
enum class Op { Add, Subtract, Multiply, Divide, SquareRoot };
struct Case {
  Op op;
  X a, b;
};

X SoftResult(const Case& c) {
  switch (c.op) {
    case Op::Add:
      return c.a + c.b;
    case Op::Subtract:
      return c.a - c.b;
    case Op::Multiply:
      return c.a * c.b;
    case Op::Divide:
      return c.a / c.b;
    default:
      return Sqrt(c.a);
  }
}

// Operand exponents stay within +-8000, so no product or quotient leaves the x87's normal
// range and no subnormal comes out.
constexpr int Spread = 8000;

// Sums and differences of values of near and far magnitudes.
Case RandomSum(Rng& rng) {
  const int e = rng.Between(-Spread, Spread);
  const int distance = rng.Coin() ? rng.Between(-70, 70) : rng.Between(-200, 200);
  return {rng.Coin() ? Op::Add : Op::Subtract, Value(rng, e, e),
          Value(rng, e + distance, e + distance)};
}

// Sums whose exact value lies halfway between two neighbours: (2s + 1) 2^k with 2s + 1 of
// 65 bits, split into an odd b = m 2^k of any length and a = (2s + 1 - m) 2^k, which fits.
Case TiedSum(Rng& rng) {
  const std::uint64_t s = Significand(rng);
  const std::uint64_t m = OddWithBits(rng, rng.Between(1, 64));
  const std::uint64_t rest = s - (m >> 1);  // (2s + 1 - m) / 2, as m is odd
  const int k = rng.Between(-Spread, Spread);
  const bool negative = rng.Coin();
  X a = X::FromSignificand(rest, k + 1, negative);
  X b = X::FromSignificand(m, k, negative);
  if (rng.Coin()) std::swap(a, b);
  if (rng.Coin()) return {Op::Subtract, a, -b};
  return {Op::Add, a, b};
}

// Differences of nearly equal values: the same significand with its low bits changed, and
// neighbouring binades, where most of the leading bits cancel.
Case Cancellation(Rng& rng) {
  const X a = Value(rng, -Spread, Spread);
  std::uint64_t other = a.Significand() ^ (rng.Next() >> rng.Between(1, 63));
  other |= Top;
  const int exponent = a.Exponent() + rng.Between(-1, 1);
  const X b = X::FromSignificand(other, exponent - 63, a.IsNegative());
  return rng.Coin() ? Case{Op::Subtract, a, b} : Case{Op::Add, a, -b};
}

Case RandomProduct(Rng& rng) {
  return {Op::Multiply, Value(rng, -Spread, Spread), Value(rng, -Spread, Spread)};
}

// Products of odd significands whose exact product has 65 bits (a tie) or 66 bits (the round
// bit and the sticky bit both set).
Case TiedProduct(Rng& rng) {
  const int aBits = rng.Between(2, 64);
  const int bBits = std::min(64, 65 - aBits + rng.Between(0, 1));
  const int ea = rng.Between(-Spread, Spread), eb = rng.Between(-Spread, Spread);
  const std::uint64_t a = OddWithBits(rng, aBits);
  const bool aNegative = rng.Coin();
  const std::uint64_t b = OddWithBits(rng, bBits);
  const bool bNegative = rng.Coin();
  return {Op::Multiply, X::FromSignificand(a, ea, aNegative), X::FromSignificand(b, eb, bNegative)};
}

Case RandomQuotient(Rng& rng) {
  return {Op::Divide, Value(rng, -Spread, Spread), Value(rng, -Spread, Spread)};
}

// Quotients that are exact: a = q b with q b within 64 bits.
Case ExactQuotient(Rng& rng) {
  const int qBits = rng.Between(1, 63);
  const std::uint64_t q = WithBits(rng, qBits);
  const std::uint64_t b = WithBits(rng, rng.Between(1, 64 - qBits));
  const int ea = rng.Between(-Spread, Spread), eb = rng.Between(-Spread, Spread);
  return {Op::Divide, X::FromSignificand(q * b, ea, rng.Coin()),
          X::FromSignificand(b, eb, rng.Coin())};
}

// Quotients next to a tie (an exact one cannot occur): a is the product of b with a 65-bit
// odd r, cut to 64 bits, so a / b lies within a unit of the cut of r.
Case NearTieQuotient(Rng& rng) {
  const std::uint64_t r = Significand(rng);  // stands for 2r + 1
  const std::uint64_t b = WithBits(rng, rng.Between(1, 63));
  const Wide product = (Multiply(r, b) << 1) + ToWide(b);
  const int length = BitLength(product);
  const auto a = (product >> (length - 64)).low + rng.Between(0, 1);
  const int ea = rng.Between(-Spread, Spread), eb = rng.Between(-Spread, Spread);
  return {Op::Divide, X::FromSignificand(a == 0 ? Top : a, ea, rng.Coin()),
          X::FromSignificand(b, eb, rng.Coin())};
}

Case RandomRoot(Rng& rng) {
  return {Op::SquareRoot, Abs(Value(rng, -2 * Spread, 2 * Spread)), X()};
}

// Perfect squares r^2 and their neighbours r^2 + d: for r near 2^32 the root of r^2 + 1 lies
// just past half a unit above r, so these also land next to ties.
Case NearSquare(Rng& rng) {
  const std::uint64_t r = WithBits(rng, rng.Between(1, 32));
  const std::uint64_t square = r * r;
  const int d = rng.Coin() ? 0 : rng.Between(-3, 3);
  const std::uint64_t n = d < 0 && square <= 3 ? square : square + static_cast<std::uint64_t>(d);
  return {Op::SquareRoot, X::FromSignificand(n == 0 ? 1 : n, 2 * rng.Between(-Spread, Spread)),
          X()};
}

// Squares of 64-bit roots, cut to 64 bits and nudged by a unit.
Case CutSquare(Rng& rng) {
  const std::uint64_t r = Significand(rng);
  const Wide square = Multiply(r, r);
  const int length = BitLength(square);
  const auto n = (square >> (length - 64)).low + rng.Between(-1, 1);
  return {Op::SquareRoot, X::FromSignificand(n | Top, rng.Between(-Spread, Spread)), X()};
}

struct Workload {
  const char* name;
  Case (*draw)(Rng&);
  int count;  // per million of the full run
};

const Workload workloads[] = {
    {"random sums", RandomSum, 1'000'000},       {"tied sums", TiedSum, 600'000},
    {"cancellations", Cancellation, 600'000},    {"random products", RandomProduct, 600'000},
    {"tied products", TiedProduct, 600'000},     {"random quotients", RandomQuotient, 400'000},
    {"exact quotients", ExactQuotient, 300'000}, {"near-tie quotients", NearTieQuotient, 300'000},
    {"random roots", RandomRoot, 300'000},       {"near squares", NearSquare, 300'000},
    {"cut squares", CutSquare, 300'000},
};

// The fingerprint of the soft results of the fixed workload below: each workload's first
// 20000 cases from seed 1. The x87 produced it (the differential test checks that it still
// does); a soft build on any target must reproduce it.
constexpr std::uint64_t ArithmeticFingerprint = 6656002681856940147u;
constexpr int FingerprintCases = 20000;

std::uint64_t FingerprintOf(X (*result)(const Case&)) {
  std::uint64_t hash = FoldStart;
  for (const Workload& workload : workloads) {
    Rng rng{1};
    for (int i = 0; i < FingerprintCases; ++i) hash = Fold(hash, result(workload.draw(rng)));
  }
  return hash;
}

// The angle tables built the engine's way, the sine and cosine taken by the soft type: exact
// symmetries reduce every whole degree to 0..45, x = (degrees * pi) / 180.
X SoftSine(int degrees) {
  const X pi = X::FromSignificand(0xC90FDAA22168C235, -62);
  const auto sine = [&](int d) { return Sin(d * pi / 180); };
  const auto cosine = [&](int d) { return Cos(d * pi / 180); };
  const int rest = degrees % 45;
  switch ((degrees / 45) % 8) {
    case 0:
      return sine(rest);
    case 1:
      return cosine(45 - rest);
    case 2:
      return cosine(rest);
    case 3:
      return sine(45 - rest);
    case 4:
      return -sine(rest);
    case 5:
      return -cosine(45 - rest);
    case 6:
      return -cosine(rest);
    default:
      return -sine(45 - rest);
  }
}
X SoftSineEntry(int degrees) {
  return NarrowToReal(SoftSine(degrees));
}
X SoftCosineEntry(int degrees) {
  return degrees == 270 ? X::FromSignificand(1, -63) : NarrowToReal(SoftSine(degrees + 90));
}

// The fingerprint of the 722 soft-built table entries, sine then cosine for 0..360; the x87's
// tables give the same (checked below against the engine's own tables).
constexpr std::uint64_t TableFingerprint = 8728648997495882951u;

std::uint64_t SoftTableFingerprint() {
  std::uint64_t hash = FoldStart;
  for (int i = 0; i <= 360; ++i) hash = Fold(Fold(hash, SoftSineEntry(i)), SoftCosineEntry(i));
  return hash;
}

}  // namespace

// ---- What holds on every target -----------------------------------------------------------

TEST(SoftExtendedTest, ConstantsAreExactAndCompileTime) {
  constexpr X pi = X::FromSignificand(0xC90FDAA22168C235, -62);
  static_assert(pi.Exponent() == 1 && pi.Significand() == 0xC90FDAA22168C235);
#if LDBL_MANT_DIG >= 64  // a long double literal holds all 64 bits (not on armhf)
  constexpr X fromLiteral{0xC90FDAA22168C235p-62L};
  static_assert(fromLiteral == pi);
#endif
  static_assert(X(0x1p-63L) == X::FromSignificand(1, -63));
  static_assert(X(-0.5) == X::FromSignificand(1, -1, true));
  static_assert(X(INT64_MIN) == X::FromSignificand(Top, 0, true));
  static_assert(X(INT64_MAX).Significand() == ~std::uint64_t{0} - 1);
  static_assert(X(std::int16_t{-32768}) == -32768);
  static_assert(X(0.0).IsZero() && !X(0.0).IsNegative() && X(-0.0).IsNegative());
  static_assert(X(0x1p-1074) == X::FromSignificand(1, -1074));  // a double subnormal is exact
  EXPECT_EQ(Text(pi), "0xC90FDAA22168C235p-62");
  EXPECT_EQ(Text(X(-3)), "-0xC000000000000000p-62");
  EXPECT_EQ(Text(-X()), "-0");
}

TEST(SoftExtendedTest, KnownResultsRoundToNearestEven) {
  const X one = 1, ulp = X::FromSignificand(1, -63), half = X::FromSignificand(1, -64);
  struct Case {
    X result, expected;
  } cases[] = {
      {one + half, one},                                        // a tie, to the even 1
      {(one + ulp) + half, one + 2 * ulp},                      // a tie, up to even
      {one + (half + X::FromSignificand(1, -127)), one + ulp},  // just past the tie
      {one - X::FromSignificand(1, -65), one},  // half a unit below 1, where units halve: a tie
      {one / 3, X::FromSignificand(0xAAAAAAAAAAAAAAAB, -65)},
      {X(2) / 3, X::FromSignificand(0xAAAAAAAAAAAAAAAB, -64)},
      {Sqrt(X(2)), X::FromSignificand(0xB504F333F9DE6484, -63)},
      {Sqrt(X(144)), 12},
      {X::FromSignificand(0xFFFFFFFF, 0) * X::FromSignificand(0x100000001, 0),
       X::FromSignificand(0xFFFFFFFFFFFFFFFF, 0)},
      {X::FromSignificand(0x8000000000000001, 0) * 3, X::FromSignificand(0xC000000000000002, 1)},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.result), Text(c.expected));
}

TEST(SoftExtendedTest, SignedZerosFollowTheX87) {
  const X zero = 0, one = 1;
  EXPECT_FALSE((one - one).IsNegative());
  EXPECT_FALSE((zero + -zero).IsNegative());
  EXPECT_TRUE((-zero + -zero).IsNegative());
  EXPECT_TRUE((-zero - zero).IsNegative());
  EXPECT_TRUE((-one * zero).IsNegative());
  EXPECT_TRUE((zero / -one).IsNegative());
  EXPECT_TRUE(Sqrt(-zero).IsNegative());
  EXPECT_TRUE(zero == -zero);
  EXPECT_FALSE(zero < -zero);
  EXPECT_TRUE(-one < -zero && -zero < one && X(-2) < -one && one < X(2) && X(-2) <= -2);
}

TEST(SoftExtendedTest, OutOfRangeResults) {
  const X huge = X::FromSignificand(1, X::MaxExponent);
  const X tiny = X::FromSignificand(1, X::MinExponent);
  EXPECT_EQ(RunErrorOf([&] { (void)(huge * 2); }), FloatingPointOverflow);
  EXPECT_EQ(RunErrorOf([&] { (void)(huge + huge); }), FloatingPointOverflow);
  EXPECT_EQ(RunErrorOf([&] { (void)(X(1) / 0); }), DivisionByZero);
  EXPECT_EQ(RunErrorOf([&] { (void)Sqrt(X(-1)); }), 207);
  EXPECT_EQ(RunErrorOf([&] { (void)X(static_cast<double>(INFINITY)); }), 207);
  EXPECT_EQ(RunErrorOf([&] { (void)Sin(X(2)); }), 207);
  // Below the x87's normal range the result is flushed to a zero of its sign.
  EXPECT_TRUE((tiny / 2).IsZero());
  EXPECT_TRUE((-tiny * X(0.5)).IsNegative());
  EXPECT_EQ(Ldexp(tiny, -1), 0);
  EXPECT_EQ(tiny * 1, tiny);
}

TEST(SoftExtendedTest, FrexpAndLdexpSplitAndScaleExactly) {
  int exponent = 0;
  const X fraction = Frexp(X(-12), &exponent);
  EXPECT_EQ(fraction, X(-0.75));
  EXPECT_EQ(exponent, 4);
  EXPECT_EQ(Ldexp(fraction, exponent), -12);
  EXPECT_EQ(Ldexp(X(3), -2), X(0.75));
}

TEST(SoftExtendedTest, RealStoresRoundByTheFirstBitCutOff) {
  const X one = 1;
  struct Case {
    X value, stored;
  } cases[] = {
      {one + X(0x1p-40), one + X(0x1p-39)},               // a tie goes up
      {-(one + X(0x1p-40)), -(one + X(0x1p-39))},         // in magnitude
      {one + X(0x1p-40) - X(0x1p-63), one},               // just under
      {one + X(0x1p-39) + X(0x1p-40), one + X(0x1p-38)},  // odd or even
      {X::FromSignificand(~std::uint64_t{0}, -64), one},  // carries out
      {X(0x1p-129), 0},                                   // below 2^-128
      {X(-0x1p-129), 0},
      {X(0x1p-128), X(0x1p-128)},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(NarrowToReal(c.value)), Text(c.stored));
  EXPECT_FALSE(NarrowToReal(-X()).IsNegative());  // as the x87 store: -0 is stored as +0
  EXPECT_FALSE(NarrowToReal(X(-0x1p-129)).IsNegative());
}

TEST(SoftExtendedTest, RoundSendsHalvesToEven) {
  struct Case {
    X value;
    std::int32_t rounded;
  } cases[] = {{2.5, 2},
               {3.5, 4},
               {-2.5, -2},
               {-0.5, 0},
               {0.5, 0},
               {X(0.5) + X::FromSignificand(1, -64), 1},
               {1.5, 2},
               {X(1) / 3, 0},
               {-3.6, -4},
               {2147483647, INT32_MAX},
               {2147483647.4, INT32_MAX},
               {-2147483648.5, INT32_MIN},  // the tie goes to the even, in-range neighbour
               {X::FromSignificand(1, -16000), 0}};
  for (const Case& c : cases) {
    std::int32_t rounded = 12345;
    EXPECT_TRUE(RoundToInt32(c.value, rounded)) << c.value;
    EXPECT_EQ(rounded, c.rounded) << c.value;
  }
  for (X outside : {X(2147483647.5), X(2147483648.0), X(-2147483649.0), X(-2147483648.5) - 1,
                    X::FromSignificand(1, 70), X::FromSignificand(1, 16000, true)}) {
    std::int32_t rounded = 12345;
    EXPECT_FALSE(RoundToInt32(outside, rounded)) << outside;
    EXPECT_EQ(rounded, 12345);
  }
}

TEST(SoftExtendedTest, SineAndCosineHitTheExactTableValues) {
  // The table entries that are exact: 0, 1, 0.5 after the store, also where pi's rounding
  // leaves the argument a little off.
  EXPECT_EQ(SoftSineEntry(0), 0);
  EXPECT_EQ(SoftSineEntry(90), 1);
  EXPECT_EQ(SoftSineEntry(180), 0);
  EXPECT_EQ(SoftSineEntry(270), -1);
  EXPECT_EQ(SoftSineEntry(30), 0.5);
  EXPECT_EQ(SoftSineEntry(330), -0.5);
  EXPECT_EQ(SoftCosineEntry(60), 0.5);
  EXPECT_EQ(SoftCosineEntry(240), -0.5);
  EXPECT_EQ(SoftCosineEntry(270), X::FromSignificand(1, -63));
  EXPECT_EQ(SoftSineEntry(45), SoftCosineEntry(45));
}

TEST(SoftExtendedTest, SoftBuiltTablesMatchTheirFingerprint) {
  EXPECT_EQ(SoftTableFingerprint(), TableFingerprint);
}

TEST(SoftExtendedTest, FixedWorkloadMatchesItsFingerprint) {
  EXPECT_EQ(FingerprintOf(SoftResult), ArithmeticFingerprint);
}

// ---- Against the engine's own tables -----------------------------------------------------

#if HAVE_ENGINE

namespace {

// An engine value as the soft type; exact whichever type Extended is.
X FromEngine(Extended value) {
  return X(static_cast<long double>(value));
}

}  // namespace

TEST(SoftExtendedEngineTest, AngleTablesMatchEntryForEntry) {
  BuildAngleTables();
  for (int i = 0; i <= 360; ++i) {
    EXPECT_EQ(Text(SoftSineEntry(i)), Text(FromEngine(sinTable[i]))) << i;
    EXPECT_EQ(Text(SoftCosineEntry(i)), Text(FromEngine(cosTable[i]))) << i;
  }
}

TEST(SoftExtendedEngineTest, AngleTablesMatchTheFingerprint) {
  BuildAngleTables();
  std::uint64_t hash = FoldStart;
  for (int i = 0; i <= 360; ++i)
    hash = Fold(Fold(hash, FromEngine(sinTable[i])), FromEngine(cosTable[i]));
  EXPECT_EQ(hash, TableFingerprint);
}

#endif  // HAVE_ENGINE

// ---- Against the x87 ----------------------------------------------------------------------

#if HAVE_X87

// Sanitized and unoptimised builds run a twentieth of the random operations.
constexpr int Scale = Sanitized || !Optimised ? 20 : 1;

namespace {

// The 80 bits of a long double: significand, sign and exponent.
struct Bits {
  std::uint64_t significand;
  std::uint16_t signAndExponent;
  bool operator==(const Bits&) const = default;
};

Bits BitsOf(long double value) {
  Bits bits{};
  std::memcpy(&bits.significand, &value, 8);
  std::memcpy(&bits.signAndExponent, reinterpret_cast<const unsigned char*>(&value) + 8, 2);
  return bits;
}

// A subnormal, which the generators must never produce since the soft type flushes those.
bool IsSubnormal(long double value) {
  const Bits bits = BitsOf(value);
  return (bits.signAndExponent & 0x7FFF) == 0 && bits.significand != 0;
}

long double X87Result(const Case& c) {
  const auto a = static_cast<long double>(c.a);
  const auto b = static_cast<long double>(c.b);
  switch (c.op) {
    case Op::Add:
      return a + b;
    case Op::Subtract:
      return a - b;
    case Op::Multiply:
      return a * b;
    case Op::Divide:
      return a / b;
    default:
      return sqrtl(a);
  }
}

const char* Name(Op op) {
  switch (op) {
    case Op::Add:
      return " + ";
    case Op::Subtract:
      return " - ";
    case Op::Multiply:
      return " * ";
    case Op::Divide:
      return " / ";
    default:
      return "sqrt ";
  }
}

// The x87 control word: precision control in bits 8-9 (3 = 64 bits), rounding in 10-11
// (0 = nearest even). Linux starts every process that way; the comparison means nothing else.
bool X87RoundsToNearestWith64Bits() {
  std::uint16_t control = 0;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  return ((control >> 8) & 3) == 3 && ((control >> 10) & 3) == 0;
}

// Counts the compared results and reports the first few that differ; `what` describes the
// operation, called only for a difference.
class Differences {
 public:
  // Compares the soft result with the x87's, bit for bit, sign of zero included.
  template <typename What>
  void Check(X soft, long double x87, What what) {
    ++compared_;
    if (IsSubnormal(x87)) {
      Report("a subnormal x87 result, which the generator must avoid, from " + what());
    } else if (!(BitsOf(static_cast<long double>(soft)) == BitsOf(x87))) {
      std::ostringstream line;
      line << what() << ": soft " << soft << ", x87 " << X(x87);
      Report(line.str());
    }
  }
  template <typename What>
  void Check(bool soft, bool x87, What what) {
    ++compared_;
    if (soft != x87) Report(what() + (soft ? ": soft true, x87 false" : ": soft false, x87 true"));
  }
  long compared() const { return compared_; }
  int failures() const { return failures_; }

 private:
  void Report(const std::string& line) {
    if (++failures_ <= 10) ADD_FAILURE() << line;
  }
  long compared_ = 0;
  int failures_ = 0;
};

std::string Describe(const Case& c) {
  std::ostringstream out;
  if (c.op == Op::SquareRoot)
    out << "sqrt " << c.a;
  else
    out << c.a << Name(c.op) << c.b;
  return out.str();
}

X X87AsSoft(const Case& c) {
  return X(X87Result(c));
}

}  // namespace

TEST(SoftExtendedX87Test, ProcessUsesRoundToNearestWith64BitPrecision) {
  ASSERT_TRUE(X87RoundsToNearestWith64Bits());
}

TEST(SoftExtendedX87Test, ArithmeticMatchesTheX87BitForBit) {
  ASSERT_TRUE(X87RoundsToNearestWith64Bits());
  Differences differences;
  Rng rng{0x5EED};
  for (const Workload& workload : workloads) {
    for (int i = 0; i < workload.count / Scale; ++i) {
      const Case c = workload.draw(rng);
      differences.Check(SoftResult(c), X87Result(c),
                        [&] { return std::string(workload.name) + ": " + Describe(c); });
    }
  }
  EXPECT_EQ(differences.failures(), 0) << "of " << differences.compared();
  RecordProperty("compared", std::to_string(differences.compared()));
}

TEST(SoftExtendedX87Test, TheArithmeticFingerprintIsTheX87s) {
  ASSERT_TRUE(X87RoundsToNearestWith64Bits());
  EXPECT_EQ(FingerprintOf(X87AsSoft), ArithmeticFingerprint);
}

TEST(SoftExtendedX87Test, SineAndCosineAreCloseToTheX87s) {
  // Relative to sinl and cosl over 0..pi/4, in units of 2^-63 of the result.
  Rng rng{7};
  const X quarterPi = X::FromSignificand(0xC90FDAA22168C235, -64);
  long double worst = 0;
  for (int i = 0; i < 200'000 / Scale; ++i) {
    const X x = quarterPi * X::FromSignificand(rng.Next() | 1, -64);
    const auto hard = static_cast<long double>(x);
    for (auto [soft, exact] : {std::pair{Sin(x), sinl(hard)}, std::pair{Cos(x), cosl(hard)}}) {
      const long double error = fabsl(static_cast<long double>(soft) - exact) / fabsl(exact);
      worst = std::max(worst, error * 0x1p63L);
    }
  }
  EXPECT_LT(worst, 8.0L);  // well under 2^-50: 8 units of 2^-63 is 2^-60
  RecordProperty("worst_units", std::to_string(static_cast<double>(worst)));
}

TEST(SoftExtendedX87Test, ConversionsMatchTheX87) {
  Differences differences;
  Rng rng{11};
  const int count = 400'000 / Scale;
  for (int i = 0; i < count; ++i) {
    const auto word = rng.Next();
    const auto n16 = static_cast<std::int16_t>(word);
    const auto n32 = static_cast<std::int32_t>(word);
    const std::uint64_t shifted = word >> rng.Between(0, 63);
    const auto n64 = static_cast<std::int64_t>(rng.Coin() ? shifted : 0 - shifted);
    differences.Check(X(n16), static_cast<long double>(n16),
                      [&] { return "int16 " + std::to_string(n16); });
    differences.Check(X(n32), static_cast<long double>(n32),
                      [&] { return "int32 " + std::to_string(n32); });
    differences.Check(X(n64), static_cast<long double>(n64),
                      [&] { return "int64 " + std::to_string(n64); });
    // Any finite double, subnormals included, is exact in both.
    double d = 0;
    std::memcpy(&d, &word, sizeof d);
    if (std::isfinite(d))
      differences.Check(X(d), static_cast<long double>(d), [&] { return std::string("double"); });
    // A long double goes in and comes out unchanged.
    const auto x87 = static_cast<long double>(Value(rng, -16000, 16000));
    differences.Check(X(x87), x87, [&] { return std::string("long double round trip"); });
  }
  for (std::int64_t n : {INT64_MIN, INT64_MAX, std::int64_t{0}, std::int64_t{-1}})
    differences.Check(X(n), static_cast<long double>(n),
                      [&] { return "int64 " + std::to_string(n); });
  EXPECT_EQ(differences.failures(), 0) << "of " << differences.compared();
}

TEST(SoftExtendedX87Test, ComparisonsMatchTheX87) {
  Differences differences;
  Rng rng{13};
  for (int i = 0; i < 500'000 / Scale; ++i) {
    X a = Value(rng, -40, 40), b = Value(rng, -40, 40);
    switch (rng.Next() % 5) {
      case 0:
        b = a;
        break;
      case 1:
        b = -a;
        break;
      case 2:
        b = X::FromSignificand(a.Significand() + rng.Between(-1, 1), a.Exponent() - 63,
                               a.IsNegative());
        break;
      case 3:
        a = rng.Coin() ? X() : -X();
        break;
      default:
        break;
    }
    const auto x = static_cast<long double>(a), y = static_cast<long double>(b);
    const auto what = [&] { return Text(a) + " vs " + Text(b); };
    differences.Check(a == b, x == y, [&] { return "== " + what(); });
    differences.Check(a != b, x != y, [&] { return "!= " + what(); });
    differences.Check(a < b, x < y, [&] { return "< " + what(); });
    differences.Check(a <= b, x <= y, [&] { return "<= " + what(); });
    differences.Check(a > b, x > y, [&] { return "> " + what(); });
    differences.Check(a >= b, x >= y, [&] { return ">= " + what(); });
    differences.Check(-a, -x, [&] { return "negation of " + Text(a); });
    differences.Check(Abs(a), fabsl(x), [&] { return "magnitude of " + Text(a); });
    differences.Check(SignBit(a), std::signbit(x), [&] { return "sign of " + Text(a); });
  }
  EXPECT_EQ(differences.failures(), 0) << "of " << differences.compared();
}

TEST(SoftExtendedX87Test, RealStoresMatchTheEnginesNarrow) {
  Differences differences;
  Rng rng{17};
  for (int i = 0; i < 1'000'000 / Scale; ++i) {
    X value = Value(rng, -135, 125);
    if (rng.Coin()) {
      // On or next to the cut: the 24 bits below the kept 40 are 100..0, plus or minus a unit.
      const std::uint64_t kept = value.Significand() & ~((std::uint64_t{1} << 24) - 1);
      const std::uint64_t tail = (std::uint64_t{1} << 23) + rng.Between(-1, 1);
      value = X::FromSignificand(kept | tail, value.Exponent() - 63, value.IsNegative());
    }
    const auto x87 = static_cast<long double>(value);
    differences.Check(NarrowToReal(value), static_cast<long double>(Real::Narrow(Extended(x87))),
                      [&] { return "store of " + Text(value); });
  }
  EXPECT_EQ(differences.failures(), 0) << "of " << differences.compared();
  // Past the Real range the engine stops; the soft store hands the caller 2^127 to check.
  const X justBelow = X::FromSignificand(~std::uint64_t{0}, 127 - 64);
  EXPECT_EQ(NarrowToReal(justBelow), X::FromSignificand(1, 127));
  EXPECT_EQ(RunErrorOf([&] { Real::Narrow(Extended(static_cast<long double>(justBelow))); }),
            FloatingPointOverflow);
}

TEST(SoftExtendedX87Test, RoundMatchesTheEnginesRound) {
  Differences differences;
  Rng rng{19};
  for (int i = 0; i < 1'000'000 / Scale; ++i) {
    // Below 2^30, so that nothing rounds out of the 32-bit range; half the draws are ties.
    X value = Value(rng, -3, 29);
    if (rng.Coin())
      value = X(static_cast<std::int32_t>(rng.Next()) >> 1) + (rng.Coin() ? 0.5 : -0.5);
    std::int32_t soft = 0;
    ASSERT_TRUE(RoundToInt32(value, soft)) << value;
    const std::int32_t x87 = Round(Extended(static_cast<long double>(value)));
    differences.Check(soft == x87, true, [&] { return "Round of " + Text(value); });
  }
  // Both refuse the same values at the ends of the 32-bit range.
  for (X edge : {X(2147483647.5), X(2147483647.49999), X(-2147483648.5), X(-2147483648.50001),
                 X(2147483648.0), X(-2147483649.0), X::FromSignificand(1, 40)}) {
    std::int32_t soft = 0;
    const bool inRange = RoundToInt32(edge, soft);
    std::int32_t x87 = 0;
    const int stop = RunErrorOf([&] { x87 = Round(Extended(static_cast<long double>(edge))); });
    differences.Check(inRange, stop == -1, [&] { return "range of " + Text(edge); });
    if (inRange) differences.Check(soft == x87, true, [&] { return "Round of " + Text(edge); });
  }
  EXPECT_EQ(differences.failures(), 0) << "of " << differences.compared();
}

#endif  // HAVE_X87
