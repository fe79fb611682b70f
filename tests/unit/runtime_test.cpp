// The run-time layer: Real stores, Round, checked arithmetic and checked arrays.
#include <gtest/gtest.h>

#include "runtime/array.h"
#include "runtime/checked.h"
#include "runtime/real.h"
#include "runtime/round.h"
#include "tests/support/stops.h"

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
