// The run-time layer: Real stores, Round, checked arithmetic and checked arrays.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "runtime/array.h"
#include "runtime/caught_stop.h"
#include "runtime/checked.h"
#include "runtime/real.h"
#include "runtime/round.h"
#include "tests/support/build_kind.h"

TEST(RealTest, StoresRoundByTheFirstBitCutOff) {
  const Extended one = 1;
  struct Case {
    Extended value, stored;
  } cases[] = {
      {one, one},
      {one + 0x1p-40, one + 0x1p-39},            // a tie goes away from zero
      {-(one + 0x1p-40), -(one + 0x1p-39)},      // in magnitude, also below zero
      {one + 0x1p-40 - 0x1p-63, one},            // just under a tie goes down
      {one + 0x1p-39 + 0x1p-40, one + 0x1p-38},  // odd or even, a tie goes up
      {ExactExtended(1, -129), 0},               // below 2^-128 is stored as 0
      {ExactExtended(1, -128), ExactExtended(1, -128)},
      {0, 0},
  };
  for (const Case& c : cases) {
    Real stored = c.value;
    EXPECT_EQ(static_cast<Extended>(stored), c.stored) << static_cast<double>(c.value);
  }
  EXPECT_EQ(RunErrorOf([] { (void)Real(ExactExtended(1, 127)); }), FloatingPointOverflow);
}

#if !FACETOR_SOFT_EXTENDED
// A store as plainly as it can be written: the magnitude scaled so that the cut falls at the
// binary point, a half added, the fraction dropped, scaled back.
Extended PlainNarrow(Extended value) {
  const Extended magnitude = fabsl(value);
  if (!(magnitude >= 0x1p-128L)) return 0;
  int exponent = 0;
  frexpl(magnitude, &exponent);
  const Extended narrowed = ldexpl(floorl(ldexpl(magnitude, 40 - exponent) + 0.5L), exponent - 40);
  return std::signbit(value) ? -narrowed : narrowed;
}

// The x87 value with this significand (leading bit set), unbiased exponent and sign.
Extended X87(std::uint64_t significand, int exponent, bool negative) {
  const auto top = static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (exponent + 16383));
  Extended value = 0;
  std::memcpy(&value, &significand, 8);
  std::memcpy(reinterpret_cast<char*>(&value) + 8, &top, 2);
  return value;
}

// Random values over the exponents a Real can hold below 2^126 and beyond its lower end, with
// random significands and with the bits below the cut made a tie, a tie less or more one unit, all
// ones (which carries into the next exponent) or none; the store must give the plain result's
// bits for every one of them.
TEST(RealTest, StoresGiveThePlainRoundingsBits) {
  constexpr int Cases = Sanitized ? 1'000'000 : 10'000'000;
  constexpr std::uint64_t Top = std::uint64_t{1} << 63;
  constexpr std::uint64_t Cut = (std::uint64_t{1} << 24) - 1;
  constexpr std::uint64_t Tie = std::uint64_t{1} << 23;
  std::mt19937_64 random(81);
  std::uniform_int_distribution<int> exponent(-131, 125), kind(0, 7);
  int mismatches = 0;
  for (int n = 0; n < Cases; ++n) {
    std::uint64_t significand = random() | Top;
    switch (kind(random)) {
      case 0:
        significand = (significand & ~Cut) | Tie;
        break;
      case 1:
        significand = (significand & ~Cut) | (Tie - 1);
        break;
      case 2:
        significand = (significand & ~Cut) | (Tie + 1);
        break;
      case 3:
        significand |= Cut;
        break;
      case 4:
        significand &= ~Cut;
        break;
      case 5:
        significand = ~std::uint64_t{0};
        break;
      default:
        break;
    }
    const Extended value = X87(significand, exponent(random), random() & 1);
    const Extended stored = Real(value);
    const Extended plain = PlainNarrow(value);
    if (std::memcmp(&stored, &plain, 10) != 0 && ++mismatches <= 5)
      ADD_FAILURE() << "stored " << static_cast<double>(stored) << ", plainly "
                    << static_cast<double>(plain);
  }
  EXPECT_EQ(mismatches, 0);
  // A NaN and the values that round below 2^-128 are stored as 0; infinity and what rounds up
  // to 2^127 stop.
  EXPECT_EQ(static_cast<Extended>(Real(std::numeric_limits<Extended>::quiet_NaN())), 0);
  EXPECT_EQ(static_cast<Extended>(Real(X87(~std::uint64_t{0}, -129, false))), 0);
  EXPECT_EQ(static_cast<Extended>(Real(X87(~std::uint64_t{0}, -129, true))), 0);
  EXPECT_EQ(static_cast<Extended>(Real(X87(Top | (Tie - 1), 126, false))), X87(Top, 126, false));
  EXPECT_EQ(RunErrorOf([] { (void)Real(X87(~std::uint64_t{0}, 126, false)); }),
            FloatingPointOverflow);
  EXPECT_EQ(RunErrorOf([] { (void)Real(-std::numeric_limits<Extended>::infinity()); }),
            FloatingPointOverflow);
}
#endif

TEST(RealTest, ArithmeticIsExtendedUntilStored) {
  Real third = Extended(1) / 3;
  Extended product = third * third;  // formed in Extended, not rounded to 40 bits
  EXPECT_NE(product, static_cast<Extended>(Real(product)));
}

TEST(RoundTest, HalvesGoToTheEvenNeighbour) {
  struct Case {
    Extended value;
    int rounded;
  } cases[] = {{2.5, 2},
               {3.5, 4},
               {-2.5, -2},
               {-0.5, 0},
               {0.5, 0},
               {1.5, 2},
               {2.4999, 2},
               {-3.6, -4},
               {2147483647.0, 2147483647},
               {-2147483648.5, INT32_MIN},
               {Extended(0.5) + ExactExtended(1, -64), 1}};
  for (const Case& c : cases) EXPECT_EQ(Round(c.value), c.rounded) << static_cast<double>(c.value);
  EXPECT_EQ(RunErrorOf([] { Round(2147483647.5); }), RangeCheckError);
  EXPECT_EQ(RunErrorOf([] { Round(-2147483649.0); }), RangeCheckError);
}

TEST(CheckedTest, OverflowStopsWith215AndRangeWith201) {
  EXPECT_EQ(Add16(32767, 0), 32767);
  EXPECT_EQ(Mul16(-181, 181), -32761);
  EXPECT_EQ(RunErrorOf([] { Add16(32767, 1); }), ArithmeticOverflow);
  EXPECT_EQ(RunErrorOf([] { Sub16(-32768, 1); }), ArithmeticOverflow);
  EXPECT_EQ(RunErrorOf([] { Mul16(182, 182); }), ArithmeticOverflow);
  EXPECT_EQ(RunErrorOf([] { Mul32(65536, 32768); }), ArithmeticOverflow);
  EXPECT_EQ(RunErrorOf([] { Add32(INT32_MAX, 1); }), ArithmeticOverflow);
  EXPECT_EQ(RunErrorOf([] { Range16(32768); }), RangeCheckError);
  EXPECT_EQ(Range16(-32768), -32768);
}

TEST(ArrayTest, IndexOutsideItsRangeStopsWith201) {
  Array<int, 1, 3> values{};
  values[3] = 7;
  EXPECT_EQ(values[3], 7);
  ProgramStop stop = StopOf([&] { values[4] = 1; });
  EXPECT_EQ(stop.code, RangeCheckError);
  EXPECT_EQ(stop.line, "Runtime error 201 at index 4 outside 1..3.");
  EXPECT_EQ(RunErrorOf([&] { values[0] = 1; }), RangeCheckError);
}

TEST(StopTest, LineNamesTheSourceFileAndLine) {
  ProgramStop stop = StopOf([] { RunError(200); });
  EXPECT_EQ(stop.code, 200);
  EXPECT_TRUE(stop.line.starts_with("Runtime error 200 at tests/unit/runtime_test.cpp:"))
      << stop.line;
  EXPECT_TRUE(stop.line.ends_with(".")) << stop.line;
}
