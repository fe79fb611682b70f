// Face classification: corners, depth keys, the back-face test, the draw list and the shades.
#include <gtest/gtest.h>

#include <memory>

#include "facts/facts.h"
#include "geometry/angles.h"
#include "geometry/transform.h"
#include "runtime/caught_stop.h"
#include "runtime/stop.h"
#include "shading/classify.h"
#include "shading/light.h"
#include "shading/vertex_normals.h"
#include "tests/support/cube.h"

namespace {

// One corner of a face as the projection left it: screen position and rotated depth.
struct Corner {
  std::int16_t x, y, z;
};

class ClassifyTest : public testing::Test {
 protected:
  void SetUp() override {
    BuildAngleTables();
    ComputeFaceNormals(*object);  // sets the light; the object has no faces yet
  }

  // Adds a face over three new vertices with these screen corners, depths and rotated normal.
  int AddFace(Corner c1, Corner c2, Corner c3, Vec3i rotatedNormal = {0, 0, -32}) {
    Face& face = object->faces[++object->faceCount];
    int k = 1;
    for (const Corner& c : {c1, c2, c3}) {
      const auto v = ++object->pointCount;
      object->screen[v] = {c.x, c.y};
      object->rotated[v] = {0, 0, c.z};
      face.vertex[k++] = v;
    }
    face.rotatedNormal = rotatedNormal;
    return object->faceCount;
  }

  std::unique_ptr<Object3D> object = std::make_unique<Object3D>();
};

TEST_F(ClassifyTest, ClockwiseFacesAreVisibleAndTheRestHidden) {
  struct Case {
    Corner c1, c2, c3;
    bool visible;
  } cases[] = {
      {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, true},   // t = 100
      {{0, 0, 0}, {0, 10, 0}, {10, 0, 0}, false},  // t = -100
      {{0, 0, 0}, {5, 5, 0}, {10, 10, 0}, false},  // on one line, t = 0
      {{3, 3, 0}, {3, 3, 0}, {3, 3, 0}, false},
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, true},             // t = 1
      {{0, 0, 0}, {181, 0, 0}, {0, 181, 0}, true},         // the largest span that always fits
      {{-20, -20, 0}, {100, 30, 0}, {-10, 100, 0}, true},  // t = 5500 + 8400
  };
  for (const Case& c : cases) {
    object = std::make_unique<Object3D>();
    AddFace(c.c1, c.c2, c.c3);
    ClassifyFaces(*object);
    EXPECT_EQ(object->faces[1].hidden, c.visible ? 0 : 1);
    EXPECT_EQ(visibleCount, c.visible ? 1 : 0);
  }
}

TEST_F(ClassifyTest, DepthIsTheMeanZTruncatedTowardZero) {
  struct Case {
    std::int16_t z1, z2, z3, depth;
  } cases[] = {
      {10, 11, 12, 11},
      {-1, -1, -2, -1},
      {-2, -2, -1, -1},
      {1, 1, 2, 1},
      {0, 0, -2, 0},
      {-3, -3, -3, -3},
      {10000, 10000, 12767, 10922},
  };
  for (const Case& c : cases) {
    object = std::make_unique<Object3D>();
    AddFace({0, 0, c.z1}, {0, 10, c.z2}, {10, 0, c.z3});  // hidden, yet it gets a depth
    ClassifyFaces(*object);
    EXPECT_EQ(object->faces[1].depth, c.depth) << c.z1 << " " << c.z2 << " " << c.z3;
  }
}

TEST_F(ClassifyTest, ShadeIsTheLitSideOfTheRotatedNormalClamped) {
  struct Case {
    Vec3i rotatedNormal;
    std::int16_t shade;
  } cases[] = {
      {{0, 0, -32}, 32}, {{0, 0, 32}, 0}, {{0, 23, -23}, 23}, {{0, 0, -40}, 32},
      {{5, 5, 0}, 0},    {{0, 0, -1}, 1}, {{0, 0, 0}, 0},     {{32000, -32000, -33}, 32},
  };
  for (const Case& c : cases) {
    object = std::make_unique<Object3D>();
    AddFace({0, 0, 0}, {10, 0, 0}, {0, 10, 0}, c.rotatedNormal);
    ClassifyFaces(*object);
    EXPECT_EQ(object->faces[1].shade, c.shade) << c.rotatedNormal.z;
  }
}

TEST_F(ClassifyTest, TheDrawListHoldsTheVisibleFacesInFaceOrder) {
  AddFace({0, 0, 30}, {10, 0, 30}, {0, 10, 30});  // visible
  AddFace({0, 0, 5}, {0, 10, 5}, {10, 0, 5});     // hidden
  AddFace({0, 0, -7}, {10, 0, -8}, {0, 10, -8});  // visible
  AddFace({0, 0, 1}, {10, 0, 2}, {0, 10, 3});     // visible
  object->faces[2].shade = 17;
  object->drawList[4] = {99, 99};
  ClassifyFaces(*object);

  ASSERT_EQ(visibleCount, 3);
  const DrawEntry expected[] = {{1, 30}, {3, -7}, {4, 2}};
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(object->drawList[n].face, expected[n - 1].face) << n;
    EXPECT_EQ(object->drawList[n].depth, expected[n - 1].depth) << n;
  }
  EXPECT_EQ(object->drawList[4].face, 99);  // beyond the list: untouched

  // The hidden face keeps its shade but gets its corners and depth.
  const Face& hidden = object->faces[2];
  EXPECT_EQ(hidden.hidden, 1);
  EXPECT_EQ(hidden.shade, 17);
  EXPECT_EQ(hidden.depth, 5);
  EXPECT_EQ(hidden.corners[2].y, 10);
  EXPECT_EQ(hidden.corners[3].x, 10);
}

TEST_F(ClassifyTest, EveryFaceHiddenLeavesAnEmptyList) {
  AddFace({0, 0, 0}, {0, 10, 0}, {10, 0, 0});
  AddFace({0, 0, 0}, {0, 0, 0}, {0, 0, 0});
  visibleCount = 12;
  object->drawList[1] = {5, 6};
  ClassifyFaces(*object);
  EXPECT_EQ(visibleCount, 0);
  EXPECT_EQ(object->drawList[1].face, 5);
  EXPECT_EQ(object->faces[1].hidden, 1);
  EXPECT_EQ(object->faces[2].hidden, 1);
}

TEST_F(ClassifyTest, VisibleFacesShadeTheirVerticesAndOnlyThose) {
  // Vertices 1..3 belong to a visible face, 4..6 to a hidden one.
  AddFace({0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 32});
  AddFace({0, 0, 0}, {0, 10, 0}, {10, 0, 0});
  const Vec3i normals[] = {{0, 0, -32}, {0, 23, -23}, {0, 0, 40},
                           {0, 0, -32}, {0, 0, -32},  {0, 0, -32}};
  for (int v = 1; v <= 6; ++v) {
    object->rotatedVertexNormals[v] = normals[v - 1];
    object->vertexShades[v] = -5;
  }
  ClassifyFaces(*object);
  EXPECT_EQ(object->faces[1].shade, 0);  // its own normal, not its vertices'
  const std::int16_t shades[] = {32, 23, 0, -5, -5, -5};
  for (int v = 1; v <= 6; ++v) EXPECT_EQ(object->vertexShades[v], shades[v - 1]) << v;
}

TEST_F(ClassifyTest, OnlyVerticesOfTheObjectGetShades) {
  AddFace({0, 0, 0}, {10, 0, 0}, {0, 10, 0});
  object->faces[1].vertex[3] = 50;  // inside the record, above the point count
  object->screen[50] = {0, 10};
  object->rotatedVertexNormals[50] = {0, 0, -32};
  object->vertexShades[50] = -5;
  object->rotatedVertexNormals[1] = {0, 0, -20};
  ClassifyFaces(*object);
  EXPECT_EQ(visibleCount, 1);
  EXPECT_EQ(object->vertexShades[1], 20);
  EXPECT_EQ(object->vertexShades[50], -5);
}

TEST_F(ClassifyTest, ValuesBeyondSixteenBitsStop) {
  struct Case {
    Corner c1, c2, c3;
    Vec3i rotatedNormal;
    int error;
  } cases[] = {
      // 182 across and 182 down: C * D = -33124.
      {{0, 0, 0}, {182, 0, 0}, {0, 182, 0}, {0, 0, -32}, ArithmeticOverflow},
      // Both products fit, their difference does not.
      {{0, 0, 0}, {-150, 150, 0}, {100, 400, 0}, {0, 0, -32}, ArithmeticOverflow},
      // A difference of two screen coordinates.
      {{-32768, 0, 0}, {32767, 0, 0}, {0, 10, 0}, {0, 0, -32}, ArithmeticOverflow},
      // The depth sum.
      {{0, 0, 20000}, {10, 0, 20000}, {0, 10, 0}, {0, 0, -32}, ArithmeticOverflow},
      // Every addition is checked: the total would fit, the running sum does not.
      {{0, 0, -20000}, {10, 0, -20000}, {0, 10, 7232}, {0, 0, -32}, ArithmeticOverflow},
      {{0, 0, -20000}, {10, 0, 20000}, {0, 10, -20000}, {0, 0, -32}, -1},
      // The lit term of the shade.
      {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, -32768}, ArithmeticOverflow},
      {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 32767}, -1},
      // A hidden face gets no shade, so its normal is never multiplied.
      {{0, 0, 0}, {0, 10, 0}, {10, 0, 0}, {0, 0, -32768}, -1},
  };
  for (const Case& c : cases) {
    object = std::make_unique<Object3D>();
    AddFace(c.c1, c.c2, c.c3, c.rotatedNormal);
    EXPECT_EQ(RunErrorOf([&] { ClassifyFaces(*object); }), c.error)
        << c.c2.x << " " << c.c3.y << " " << c.rotatedNormal.z;
  }
}

TEST_F(ClassifyTest, AVertexIndexOutsideTheRecordStopsWithRangeError) {
  for (std::int16_t index : {std::int16_t{0}, std::int16_t{-3}, std::int16_t{MaxPoints + 1}}) {
    object = std::make_unique<Object3D>();
    AddFace({0, 0, 0}, {10, 0, 0}, {0, 10, 0});
    object->faces[1].vertex[2] = index;
    EXPECT_EQ(RunErrorOf([&] { ClassifyFaces(*object); }), RangeCheckError) << index;
  }
}

TEST_F(ClassifyTest, ACubeShowsTheSideFacingTheEye) {
  eyeOffset = {0, 0, EyeDistance};
  struct Case {
    Vec3i angle;
    int face1, face2;
    std::int16_t cornerShade;  // of the first vertex of face1
  } cases[] = {{{0, 0, 0}, 1, 2, 26},
               {{0, 180, 0}, 3, 4, 26},
               {{0, 90, 0}, 5, 6, 21},
               {{90, 0, 0}, 9, 10, 21}};
  for (const Case& c : cases) {
    object = TestCube();
    ComputeFaceNormals(*object);
    ComputeVertexNormals(*object);
    object->angle = c.angle;
    TransformObject(*object);
    ProjectObject(*object);
    ClassifyFaces(*object);
    ASSERT_EQ(visibleCount, 2) << c.angle.x << " " << c.angle.y;
    EXPECT_EQ(object->drawList[1].face, c.face1);
    EXPECT_EQ(object->drawList[2].face, c.face2);
    EXPECT_EQ(object->drawList[1].depth, -50);
    EXPECT_EQ(object->drawList[2].depth, -50);
    EXPECT_EQ(object->faces[c.face1].shade, 32);
    EXPECT_EQ(object->faces[c.face2].shade, 32);
    // Each triangle at a corner weighs the same, so the split of the sides tilts its normal.
    EXPECT_EQ(object->vertexShades[object->faces[c.face1].vertex[1]], c.cornerShade);
  }
}

}  // namespace
