// The run-time layer: Real stores, Round, checked arithmetic and checked arrays.
#include <gtest/gtest.h>

#include "runtime/array.h"
#include "runtime/checked.h"
#include "runtime/real.h"
#include "runtime/round.h"
#include "tests/support/stops.h"

TEST(RealTest, StoresRoundByTheFirstBitCutOff) {
  struct Case {
    Extended value, stored;
  } cases[] = {
      {1.0L, 1.0L},
      {1.0L + 0x1p-40L, 1.0L + 0x1p-39L},             // a tie goes away from zero
      {-(1.0L + 0x1p-40L), -(1.0L + 0x1p-39L)},       // in magnitude, also below zero
      {1.0L + 0x1p-40L - 0x1p-63L, 1.0L},             // just under a tie goes down
      {1.0L + 0x1p-39L + 0x1p-40L, 1.0L + 0x1p-38L},  // odd or even, a tie goes up
      {0x1p-129L, 0.0L},                              // below 2^-128 is stored as 0
      {0x1p-128L, 0x1p-128L},
      {0.0L, 0.0L},
  };
  for (const Case& c : cases) {
    Real stored = c.value;
    EXPECT_EQ(static_cast<Extended>(stored), c.stored) << static_cast<double>(c.value);
  }
}

TEST(RealTest, ArithmeticIsExtendedUntilStored) {
  Real third = 1.0L / 3;
  Extended product = third * third;  // formed in Extended, not rounded to 40 bits
  EXPECT_NE(product, static_cast<Extended>(Real(product)));
}

TEST(RoundTest, HalvesGoToTheEvenNeighbour) {
  struct Case {
    Extended value;
    int rounded;
  } cases[] = {{2.5L, 2},    {3.5L, 4},   {-2.5L, -2},
               {-0.5L, 0},   {0.5L, 0},   {1.5L, 2},
               {2.4999L, 2}, {-3.6L, -4}, {2147483647.0L, 2147483647}};
  for (const Case& c : cases) EXPECT_EQ(Round(c.value), c.rounded) << static_cast<double>(c.value);
  EXPECT_EQ(RunErrorOf([] { Round(2147483648.0L); }), RangeCheckError);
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
