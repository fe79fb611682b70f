// Rotation of points and normals by an object's angles, and the perspective projection.
#include <gtest/gtest.h>

#include <memory>

#include "facts/facts.h"
#include "geometry/angles.h"
#include "geometry/transform.h"
#include "runtime/caught_stop.h"
#include "runtime/stop.h"
#include "tests/unit/vec3i_compare.h"

namespace {

class TransformTest : public testing::Test {
 protected:
  void SetUp() override {
    BuildAngleTables();
    eyeOffset = {0, 0, EyeDistance};
  }

  // An object of the given points, turned to angle and placed at position.
  std::unique_ptr<Object3D> Turned(Vec3i angle, Vec3i position,
                                   std::initializer_list<Vec3i> points) {
    auto object = std::make_unique<Object3D>();
    object->angle = angle;
    object->position = position;
    for (const Vec3i& p : points) object->points[++object->pointCount] = p;
    return object;
  }

  // Where one point lands once rotated.
  Vec3i RotatedPoint(Vec3i angle, Vec3i position, Vec3i point) {
    auto object = Turned(angle, position, {point});
    TransformObject(*object);
    return object->rotated[1];
  }
};

TEST_F(TransformTest, RightAnglesTurnTheAxesExactly) {
  struct Case {
    Vec3i angle, point, rotated;
  } cases[] = {
      {{0, 0, 0}, {1, 2, 3}, {1, 2, 3}},
      {{360, 360, 360}, {1, 2, 3}, {1, 2, 3}},
      {{0, 0, 90}, {1, 0, 0}, {0, -1, 0}},
      {{0, 0, 90}, {0, 1, 0}, {1, 0, 0}},
      {{90, 0, 0}, {0, 1, 0}, {0, 0, -1}},
      {{90, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 90, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 90, 0}, {0, 0, 1}, {-1, 0, 0}},
      {{0, 0, 180}, {30000, -30000, 7}, {-30000, 30000, 7}},
      // cos 270 is 2^-63 in the table, far too small to move a point.
      {{270, 0, 0}, {0, 30000, 30000}, {0, -30000, 30000}},
      {{0, 270, 270}, {32767, -32768, 1}, {1, 32767, -32768}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RotatedPoint(c.angle, {0, 0, 0}, c.point), c.rotated) << c.angle << " " << c.point;
}

TEST_F(TransformTest, ThePositionIsAddedBeforeTheOneRounding) {
  // At 30 degrees about z, m12 is exactly 0.5, so (0, k, 0) turns to x = k / 2: halves go to even.
  struct Case {
    Vec3i position, point;
    std::int16_t x;
  } cases[] = {
      {{0, 0, 0}, {0, 1, 0}, 0},  {{0, 0, 0}, {0, 3, 0}, 2},     {{0, 0, 0}, {0, 5, 0}, 2},
      {{0, 0, 0}, {0, -1, 0}, 0}, {{0, 0, 0}, {0, -3, 0}, -2},   {{1, 0, 0}, {0, 1, 0}, 2},
      {{-1, 0, 0}, {0, 1, 0}, 0}, {{100, 0, 0}, {0, 1, 0}, 100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RotatedPoint({0, 0, 30}, c.position, c.point).x, c.x) << c.position << " " << c.point;
}

TEST_F(TransformTest, ExactTiesFallWhereTheStoredCoefficientsSendThem) {
  // In exact arithmetic each of these lands on a half. The coefficients, narrowed to 40 bits,
  // move it a little off, and that decides the rounding (checked against an exact rational
  // model of the arithmetic; unnarrowed coefficients or doubles round some of them otherwise).
  struct Case {
    Vec3i angle, point, rotated;
  } cases[] = {
      {{0, 45, 15}, {-3, 3, 0}, {-1, 4, -1}},      {{30, 270, 270}, {3, 0, 2}, {2, 3, -1}},
      {{45, 270, 165}, {-3, 0, 3}, {3, -1, -3}},   {{75, 225, 105}, {-3, -3, 0}, {1, 2, -3}},
      {{135, 180, 345}, {-3, 3, 0}, {4, -1, -1}},  {{195, 165, 225}, {-1, 1, 2}, {-1, 2, 1}},
      {{225, 60, 15}, {-2, -2, 0}, {-1, 3, 0}},    {{270, 240, 60}, {0, -1, 1}, {1, 0, -1}},
      {{285, 270, 195}, {0, -1, -2}, {-2, 1, 1}},  {{330, 60, 135}, {-3, 1, -2}, {3, 1, 2}},
      {{360, 315, 285}, {-3, -3, 0}, {1, -4, -1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RotatedPoint(c.angle, {0, 0, 0}, c.point), c.rotated) << c.angle << " " << c.point;
    // Normals go through the same sums, without the position.
    auto object = Turned(c.angle, {0, 0, 0}, {});
    object->faceCount = 1;
    object->faces[1].normal = c.point;
    TransformObject(*object);
    EXPECT_EQ(object->faces[1].rotatedNormal, c.rotated) << c.angle << " " << c.point;
  }
}

TEST_F(TransformTest, PointsMoveByThePositionButNormalsDoNot) {
  auto object = Turned({90, 0, 0}, {-100, -50, 200}, {{0, 1, 0}, {10, 20, 30}});
  object->faceCount = 1;
  object->faces[1].normal = {0, 0, 32};
  object->vertexNormals[1] = {0, 32, 0};
  object->vertexNormals[2] = {18, 18, 18};
  TransformObject(*object);
  EXPECT_EQ(object->rotated[1], (Vec3i{-100, -50, 199}));
  EXPECT_EQ(object->rotated[2], (Vec3i{-90, -20, 180}));
  EXPECT_EQ(object->faces[1].rotatedNormal, (Vec3i{0, 32, 0}));
  EXPECT_EQ(object->rotatedVertexNormals[1], (Vec3i{0, 0, -32}));
  EXPECT_EQ(object->rotatedVertexNormals[2], (Vec3i{18, 18, -18}));
}

TEST_F(TransformTest, EmptyCountsTouchNothing) {
  auto object = Turned({10, 20, 30}, {1, 2, 3}, {});
  object->pointCount = -1;
  object->faceCount = -1;
  object->rotated[1] = {7, 7, 7};
  object->faces[1].rotatedNormal = {7, 7, 7};
  TransformObject(*object);
  ProjectObject(*object);
  EXPECT_EQ(object->rotated[1], (Vec3i{7, 7, 7}));
  EXPECT_EQ(object->faces[1].rotatedNormal, (Vec3i{7, 7, 7}));
  EXPECT_EQ(object->screen[1].x, 0);
}

TEST_F(TransformTest, RotatedValuesBeyond16BitsStopWithRangeError) {
  auto point = Turned({0, 0, 0}, {1, 0, 0}, {{32767, 0, 0}});
  EXPECT_EQ(RunErrorOf([&] { TransformObject(*point); }), RangeCheckError);

  // Turned by 45 degrees, a corner of the 16-bit cube reaches 32767 * sqrt(2).
  auto corner = Turned({0, 0, 45}, {0, 0, 0}, {{32767, 32767, 0}});
  EXPECT_EQ(RunErrorOf([&] { TransformObject(*corner); }), RangeCheckError);

  auto normal = Turned({0, 0, 45}, {0, 0, 0}, {});
  normal->faceCount = 1;
  normal->faces[1].normal = {-32768, -32768, 0};
  EXPECT_EQ(RunErrorOf([&] { TransformObject(*normal); }), RangeCheckError);
}

class ProjectTest : public TransformTest {
 protected:
  ScreenPoint Projected(Vec3i rotated) {
    auto object = std::make_unique<Object3D>();
    object->pointCount = 1;
    object->rotated[1] = rotated;
    ProjectObject(*object);
    return object->screen[1];
  }
};

TEST_F(ProjectTest, PerspectiveDivisionRoundsHalvesToEven) {
  struct Case {
    Vec3i rotated;
    int x, y;
  } cases[] = {
      {{0, 0, 0}, 160, 100},
      {{44, 0, -44}, 204, 100},  // d = 256: one unit is one pixel
      {{10, 10, 212}, 165, 95},  // d = 512: halfway to the centre
      {{1, 0, 212}, 160, 100},   // 0.5 goes to 0
      {{3, 0, 212}, 162, 100},   // 1.5 goes to 2
      {{-1, 0, 212}, 160, 100},  // -0.5 goes to 0
      {{-3, 0, 212}, 158, 100},
      {{0, 1, 212}, 160, 100},  // y is negated before the division, and rounds the same way
      {{0, 3, 212}, 160, 98},
      {{0, -3, 212}, 160, 102},
      {{10, 0, -301}, -2400, 100},  // behind the eye: mirrored through the centre
      {{10, 10, -556}, 150, 110},
      {{127, -99, -299}, 32672, 25444},  // d = 1: the far edges of the 16-bit screen
      {{-128, 100, -299}, -32608, -25500},
  };
  for (const Case& c : cases) {
    ScreenPoint s = Projected(c.rotated);
    EXPECT_EQ(s.x, c.x) << c.rotated;
    EXPECT_EQ(s.y, c.y) << c.rotated;
  }
}

// The nearest integer to n / d, an exact half to the even one, in integers only.
int NearestQuotient(int n, int d) {
  if (d < 0) n = -n, d = -d;
  int q = n / d, r = n % d;
  if (r < 0) q -= 1, r += d;  // floor division: 0 <= r < d
  if (2 * r > d || (2 * r == d && q % 2 != 0)) q += 1;
  return q;
}

TEST_F(ProjectTest, ScreenPositionsAreTheNearestPixelsOfTheExactQuotient) {
  int checked = 0;
  for (int z = -556; z <= 1200; z += 1) {
    if (z == -300) continue;
    const int d = z + 300;
    for (int x : {1, 3, 7, 10, 64, 100, 127, -1, -3, -50, -128}) {
      const int expectedX = 160 + NearestQuotient(x * 256, d);
      const int expectedY = 100 + NearestQuotient(-x * 256, d);
      if (expectedX < -32768 || expectedX > 32767 || expectedY < -32768 || expectedY > 32767)
        continue;
      ScreenPoint s = Projected({static_cast<std::int16_t>(x), static_cast<std::int16_t>(x),
                                 static_cast<std::int16_t>(z)});
      ASSERT_EQ(s.x, expectedX) << x << " " << z;
      ASSERT_EQ(s.y, expectedY) << x << " " << z;
      ++checked;
    }
  }
  EXPECT_GT(checked, 19000);
}

TEST_F(ProjectTest, LimitsStopCleanly) {
  struct Case {
    Vec3i rotated;
    int error;
  } cases[] = {
      {{0, 0, -300}, DivisionByZero},  // in the eye plane
      {{5, 5, -300}, DivisionByZero},
      {{0, 0, 32467}, 0},                   // d = 32767, the largest that fits
      {{0, 0, 32468}, ArithmeticOverflow},  // z + 300 overflows
      {{-32768, 0, -32767}, 0},             // d = -32467
      {{128, 0, -299}, RangeCheckError},    // 160 + 32768 is off the 16-bit screen
      {{0, -129, -299}, RangeCheckError},   // 100 + 33024
  };
  for (const Case& c : cases)
    EXPECT_EQ(RunErrorOf([&] { Projected(c.rotated); }), c.error == 0 ? -1 : c.error) << c.rotated;
}

}  // namespace
