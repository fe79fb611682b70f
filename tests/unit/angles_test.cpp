// The angle tables and the stepping of angles.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "geometry/angles.h"

// Checks the entries that land on round values, comparing at Extended width so that a nearly right
// one fails. Where a row repeats a table entry, such as cosTable[30], that half compares the entry
// with itself, and the row tests just its other value.
TEST(AngleTablesTest, ExactValuesWhereTheyAreExact) {
  BuildAngleTables();
  struct Case {
    int degrees;
    Extended sine, cosine;
  } cases[] = {{0, 0, 1},
               {90, 1, 0},
               {180, 0, -1},
               {270, -1, ExactExtended(1, -63)},
               {360, 0, 1},
               {30, 0.5, cosTable[30]},
               {150, 0.5, cosTable[150]},
               {210, -0.5, cosTable[210]},
               {330, -0.5, cosTable[330]},
               {60, sinTable[60], 0.5},
               {300, sinTable[300], 0.5},
               {120, sinTable[120], -0.5},
               {240, sinTable[240], -0.5}};
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<Extended>(sinTable[c.degrees]), c.sine) << c.degrees;
    EXPECT_EQ(static_cast<Extended>(cosTable[c.degrees]), c.cosine) << c.degrees;
  }
  EXPECT_EQ(static_cast<Extended>(sinTable[45]), static_cast<Extended>(cosTable[45]));
}

// The true values come from the target's long double, where it has a 64-bit significand or
// more (the x87's, or the 113 bits of aarch64) and its sine is computed in that precision.
#if LDBL_MANT_DIG >= 64 && !defined(__EMSCRIPTEN__)
TEST(AngleTablesTest, EveryEntryIsTheTrueValueRoundedToAReal) {
  BuildAngleTables();
  for (int i = 0; i <= 360; ++i) {
    // x is built from a rounded pi, so sinl at 180 degrees gives a tiny nonzero value instead of
    // 0.
    if (i % 90 == 0) continue;  // exact values, above
    const long double x = i * (3.14159265358979323846264338327950288L / 180);
    EXPECT_EQ(static_cast<Extended>(sinTable[i]), Real::Narrow(Extended(sinl(x)))) << i;
    EXPECT_EQ(static_cast<Extended>(cosTable[i]), Real::Narrow(Extended(cosl(x)))) << i;
  }
}
#endif

// A sum above 360 loses 360 and a sum below 0 gains 360, a single time per axis. Both 0 and 360
// are kept as they are: 358 + 2 stays 360, 360 + 2 = 362 becomes 2, 0 - 1 becomes 359, and 360 +
// 360 = 720 comes back to 360.
TEST(AdvanceAnglesTest, WrapsEachAxisOnceIntoZeroTo360) {
  struct Case {
    Vec3i angle, spin, after;
  } cases[] = {
      {{358, 0, 0}, {2, 0, 0}, {360, 0, 0}},     {{360, 0, 0}, {2, 0, 0}, {2, 0, 0}},
      {{0, 0, 0}, {-1, 0, 0}, {359, 0, 0}},      {{1, 0, 0}, {-1, 0, 0}, {0, 0, 0}},
      {{360, 0, 0}, {360, 0, 0}, {360, 0, 0}},   {{0, 0, 0}, {-360, 0, 0}, {0, 0, 0}},
      {{359, 358, 0}, {1, 2, 1}, {360, 360, 1}}, {{360, 360, 1}, {1, 2, 1}, {1, 2, 2}},
  };
  for (const Case& c : cases) {
    Object3D object{};
    object.angle = c.angle;
    object.spin = c.spin;
    AdvanceAngles(object);
    EXPECT_EQ(object.angle.x, c.after.x);
    EXPECT_EQ(object.angle.y, c.after.y);
    EXPECT_EQ(object.angle.z, c.after.z);
  }
}
