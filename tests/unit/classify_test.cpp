// Face classification: corners, depth keys, the back-face test, the draw list and the shades.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string>

#include "facts/facts.h"
#include "geometry/angles.h"
#include "geometry/transform.h"
#include "runtime/caught_stop.h"
#include "runtime/stop.h"
#include "shading/classify.h"
#include "shading/light.h"
#include "shading/vertex_normals.h"
#include "tests/support/classify_runs.h"
#include "tests/support/cube.h"

namespace {

// One corner of a face as the projection left it: screen position and rotated depth.
struct Corner {
  std::int16_t x, y, z;
};

// Builds small objects by hand so that a test controls each input of ClassifyFaces. The results
// are spread over the object and the global visibleCount, and the light is global too, so a fresh
// object alone does not reset them.
class ClassifyTest : public testing::Test {
 protected:
  void SetUp() override {
    BuildAngleTables();
    ComputeFaceNormals(*object);  // sets the light; the object has no faces yet
  }

  // Adds a face over three new vertices with these screen corners, depths and rotated normal.
  int AddFace(Corner c1, Corner c2, Corner c3, Vec3i rotatedNormal = {0, 0, -32}) {
    // Counts are raised before use because faces, points and corners are numbered from 1. The
    // first face gets points 1 to 3, the second 4 to 6, and the tests rely on these numbers. As no
    // two faces share a point, changing one face's corners leaves the others alone.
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
  // In the cases t is the cross product (x2 - x1) * (y3 - y2) - (y2 - y1) * (x3 - x2), and a face
  // is visible only when it is above 0. The last case gives 120 * 70 - 50 * -110 = 8400 + 5500. A
  // span of 181 fits sixteen bits since 181 * 181 = 32761.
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
    // AddFace appends, so a new object keeps the face of each case at number 1.
    object = std::make_unique<Object3D>();
    AddFace(c.c1, c.c2, c.c3);
    ClassifyFaces(*object);
    EXPECT_EQ(object->faces[1].hidden, c.visible ? 0 : 1);
    EXPECT_EQ(visibleCount, c.visible ? 1 : 0);
  }
}

TEST_F(ClassifyTest, DepthIsTheMeanZTruncatedTowardZero) {
  // The negative sums tell truncation from rounding down: -1 - 1 - 2 = -4 gives -1 and not -2, and
  // -2 gives 0 and not -1. The last case sums to 32767, the largest sixteen-bit value, and 32767 /
  // 3 is 10922.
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
  // Under this light the shade is -z held between 0 and 32: z = -23 gives 23, z = -40 gives 32 and
  // z = 32 gives 0. The last case has large x and y to show that they add nothing.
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
  // Marks set beforehand: the hidden face must keep its 17, and entry 4 must survive because only
  // three faces are visible.
  object->faces[2].shade = 17;
  object->drawList[4] = {99, 99};
  ClassifyFaces(*object);

  ASSERT_EQ(visibleCount, 3);
  // Face 3 has the depth sum -7 - 8 - 8 = -23, which truncates to -7. The list itself starts at
  // entry 1, hence the n - 1 for this array.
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
  // The corners are copied from the screen before the face is judged, in the order of its
  // vertices.
  EXPECT_EQ(hidden.corners[2].y, 10);
  EXPECT_EQ(hidden.corners[3].x, 10);
}

TEST_F(ClassifyTest, EveryFaceHiddenLeavesAnEmptyList) {
  AddFace({0, 0, 0}, {0, 10, 0}, {10, 0, 0});
  AddFace({0, 0, 0}, {0, 0, 0}, {0, 0, 0});
  // A count left over from an earlier object must fall to 0 even though no face is entered; the
  // marked first entry shows that the list is not written either.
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
  // The last three normals would give a shade of 32, so the -5 that remains on vertices 4 to 6
  // proves they were skipped and not merely shaded dark. No computed shade is negative, which
  // makes -5 a clear mark.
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
  // Vertex 50 takes over the screen position that vertex 3 had, so the face stays visible and the
  // shading of its vertices is reached.
  object->screen[50] = {0, 10};
  object->rotatedVertexNormals[50] = {0, 0, -32};
  object->vertexShades[50] = -5;
  // A vertex within the point count is shaded in the same run, so the unchanged -5 on vertex 50
  // cannot come from shading being left out altogether.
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
    // The run error expected, or -1 when the call runs to its end. Cases come in pairs around a
    // limit: a normal z of -32768 would need the shade term 32768, one too many, while 32767 needs
    // -32767 and passes. In the depth cases the order matters: -20000 - 20000 already fails, but
    // -20000 + 20000 - 20000 does not.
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
  // Below, at and above the valid range of 1 to MaxPoints. Index 0 is refused as well, since
  // points are numbered from 1. This differs from an index inside the record but above the point
  // count, which merely gets no shade.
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
    // With two triangles of the front side and one of each other side at the corner, the shade is
    // 32 * 2 / sqrt(6) = 26.1, cut to 26; with two, two and one it is 32 * 2 / 3 = 21.3, cut to
    // 21.
    std::int16_t cornerShade;  // of the first vertex of face1
  } cases[] = {{{0, 0, 0}, 1, 2, 26},
               {{0, 180, 0}, 3, 4, 26},
               {{0, 90, 0}, 5, 6, 21},
               {{90, 0, 0}, 9, 10, 21}};
  for (const Case& c : cases) {
    object = TestCube();
    // The normals are computed on the unturned cube, then turned with it, and classification comes
    // last because it reads the screen positions, depths and turned normals that the steps before
    // it leave.
    ComputeFaceNormals(*object);
    ComputeVertexNormals(*object);
    object->angle = c.angle;
    TransformObject(*object);
    ProjectObject(*object);
    ClassifyFaces(*object);
    // The loop's later checks read entries 1 and 2 of the draw list, which mean something only
    // when exactly two faces were entered.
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

// Every level with a classification of its own against plain: everything ClassifyFaces writes,
// and the stop.
class ClassifyPathsTest : public ClassifyTest {
 protected:
  // Some cases replace the global light, and putting it back keeps that from reaching tests that
  // run afterwards.
  void TearDown() override { lightUnit = light_; }

  // Every level on the object: each must agree with plain; gives back plain's stop.
  ProgramStop Compare(const Object3D& source, const std::string& what) {
    // Each level classifies its own copy of the source, so all start from the same state and plain
    // serves as the reference. Parting gives an empty text when two runs agree. The stop is handed
    // back because agreement alone would not show that plain itself is right.
    const ClassifyRun plain = ClassifyCopy(source, fast::EngineLevel::Plain);
    for (const fast::EngineLevel level : LevelsWithOwnWay(Stage::Classify))
      EXPECT_EQ(Parting(ClassifyCopy(source, level), plain), "")
          << what << ", " << fast::LevelName(level);
    return plain.stop;
  }

  // Taken when the fixture is constructed, which is before SetUp runs.
  Vec3i light_ = lightUnit;
};

TEST_F(ClassifyPathsTest, BothWaysStopAtTheSameCheckAndLeaveTheSameState) {
  // Faces around the bad one: visible and hidden, their vertices shaded or not.
  const auto surround = [&] {
    // Called before and after the face under test, this makes it number 4 of 7. A level that
    // handles several faces together must then still finish the faces before the stop and leave
    // those after it as plain does.
    AddFace({0, 0, 30}, {10, 0, 30}, {0, 10, 31}, {0, 3, -20});
    // The normal would overflow if it were shaded, so a level that computes shades first and
    // discards hidden faces later must not report it.
    AddFace({0, 0, 5}, {0, 10, 5}, {10, 0, 5}, {0, 0, -32768});  // hidden: never shaded
    AddFace({5, 5, -7}, {15, 5, -8}, {5, 15, -9}, {1, 2, -31});
  };
  struct Case {
    const char* what;
    Corner c1, c2, c3;
    Vec3i rotatedNormal;
    // The text is a line number in shading/classify.cpp, joined below to the file name. Adding or
    // removing lines above those checks there means these numbers must change too.
    const char* stop;    // where the checked way stops, empty for no stop
    // Without neighbours the extent of the object is exactly that of the face, which puts the
    // limits to the test for the whole object: 1 * 32767 fits, 2 * 16384 = 32768 does not.
    // Likewise three depths of 10922 sum to 32766 and fit, three of 10923 to 32769 and do not.
    bool alone = false;  // the object's only face: its box is the object's
  } cases[] = {
      {"second depth sum", {0, 0, 20000}, {10, 0, 20000}, {0, 10, 0}, {0, 0, -32}, ":37."},
      {"third depth sum", {0, 0, 15000}, {10, 0, 15000}, {0, 10, 15000}, {0, 0, -32}, ":39."},
      {"largest depth sum", {0, 0, 10922}, {10, 0, 10923}, {0, 10, 10922}, {0, 0, -32}, ""},
      {"least depth sum", {0, 0, -10922}, {10, 0, -10923}, {0, 10, -10923}, {0, 0, -32}, ""},
      {"y difference", {0, -32768, 0}, {10, 32767, 0}, {0, 10, 0}, {0, 0, -32}, ":47."},
      {"x difference", {0, 0, 0}, {32767, 0, 0}, {-32768, 10, 0}, {0, 0, -32}, ":48."},
      {"a product", {0, 0, 0}, {182, 0, 0}, {0, 182, 0}, {0, 0, -32}, ":51."},
      {"the area", {0, 0, 0}, {-150, 150, 0}, {100, 400, 0}, {0, 0, -32}, ":51."},
      {"a box at the limit", {0, 0, 0}, {181, 0, 0}, {0, 181, 0}, {0, 0, -32}, ""},
      {"a thin box at the limit", {0, 0, 0}, {1, 0, 0}, {0, 32767, 0}, {0, 0, -32}, ""},
      {"a thin box beyond it", {0, -1, 0}, {2, -1, 0}, {0, 16383, 0}, {0, 0, -32}, ":51."},
      {"the face's shade", {0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, -32768}, ":13."},
      {"the largest shade", {0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {32767, 32767, -32767}, ""},
      {"alone in a box of 32767", {0, 0, 0}, {1, 0, 0}, {0, 32767, 0}, {0, 0, -32}, "", true},
      {"alone in a box of 32768", {0, 0, 0}, {2, 0, 0}, {0, 16384, 0}, {0, 0, -32}, ":51.", true},
      {"alone on one row", {-32768, 5, 0}, {32767, 5, 0}, {0, 5, 0}, {}, ":49.", true},
      {"alone on one column", {5, -32768, 0}, {5, 32767, 0}, {5, 0, 0}, {}, ":47.", true},
      {"alone at the largest depth", {0, 0, 10922}, {9, 0, 10922}, {0, 9, 10922}, {}, "", true},
      {"alone beyond the largest depth",
       {0, 0, 10923},
       {9, 0, 10923},
       {0, 9, 10923},
       {},
       ":39.",
       true},
      {"alone at the least depth", {0, 0, -10922}, {9, 0, -10923}, {0, 9, -10923}, {}, "", true},
      {"alone beyond the least depth",
       {0, 0, -10923},
       {9, 0, -10923},
       {0, 9, -10923},
       {},
       ":39.",
       true},
  };
  for (const Case& c : cases) {
    object = std::make_unique<Object3D>();
    if (!c.alone) surround();
    AddFace(c.c1, c.c2, c.c3, c.rotatedNormal);
    if (!c.alone) surround();
    for (int v = 1; v <= object->pointCount; ++v) {
      // Normal and old shade differ from vertex to vertex, so a value written to the wrong vertex
      // shows up. The old shades are negative, which no computed shade is.
      object->rotatedVertexNormals[v] = {0, static_cast<std::int16_t>(v), -30};
      object->vertexShades[v] = static_cast<std::int16_t>(-v);
    }
    const ProgramStop stop = Compare(*object, c.what);
    // An empty text stands for no stop, where the code is -1.
    if (*c.stop == 0)
      EXPECT_EQ(stop.code, -1) << c.what << ": " << stop.line;
    else
      EXPECT_EQ(stop.line, std::string("Runtime error 215 at shading/classify.cpp") + c.stop)
          << c.what;
  }
}

TEST_F(ClassifyPathsTest, BothWaysAgreeOnOddIndicesCountsAndLights) {
  struct Case {
    const char* what;
    // Each change works on the three-face object built below or on the global light. No result is
    // stated for any case: the levels only have to match plain, whether it stops or not.
    void (*change)(Object3D&);
  } cases[] = {
      {"a vertex 0", [](Object3D& o) { o.faces[2].vertex[2] = 0; }},
      {"a negative vertex", [](Object3D& o) { o.faces[2].vertex[3] = -7; }},
      {"a vertex beyond the record", [](Object3D& o) { o.faces[2].vertex[1] = MaxPoints + 1; }},
      {"a vertex beyond the points", [](Object3D& o) { o.faces[1].vertex[3] = 40; }},
      {"the last vertex of the record", [](Object3D& o) { o.faces[1].vertex[3] = MaxPoints; }},
      {"more points than the record holds", [](Object3D& o) { o.pointCount = MaxPoints + 5; }},
      {"a negative point count", [](Object3D& o) { o.pointCount = -1; }},
      {"more faces than the record holds", [](Object3D& o) { o.faceCount = MaxFaces + 1; }},
      {"a visible face's vertex that overflows",
       [](Object3D& o) {
         // Vertex 2 belongs to face 1, which is visible, so its normal is used; vertex 5 in the
         // next case belongs to hidden face 2.
         o.rotatedVertexNormals[2] = {0, 0, -32768};
       }},
      {"a hidden face's vertex that overflows",
       [](Object3D& o) {
         o.rotatedVertexNormals[5] = {0, 0, -32768};
       }},
      {"a light off the z axis",
       [](Object3D&) {
         lightUnit = {1, -1, 0};
       }},
      {"a light that overflows",
       [](Object3D& o) {
         // 2 * 16384 = 32768 is one more than sixteen bits hold, and face 3 is visible, so its
         // shade is computed.
         lightUnit = {2, 0, 0};
         o.faces[3].rotatedNormal = {16384, 0, 0};
       }},
  };
  for (const Case& c : cases) {
    // The case before may have changed the light, and a new object does not undo that.
    lightUnit = light_;
    object = std::make_unique<Object3D>();
    AddFace({0, 0, 30}, {10, 0, 30}, {0, 10, 31});
    AddFace({0, 0, 5}, {0, 10, 5}, {10, 0, 5});
    AddFace({5, 5, -7}, {15, 5, -8}, {5, 15, -9}, {3, 5, -20});
    // All vertices of the record are marked, not just the nine in use, so that a shade written
    // beyond the point count is noticed.
    for (int v = 1; v <= MaxPoints; ++v) object->vertexShades[v] = 7;
    c.change(*object);
    Compare(*object, c.what);
  }
}

TEST_F(ClassifyPathsTest, BothWaysAgreeOnRandomObjects) {
  // The fixed seed repeats the same objects on each run with the same standard library, so the
  // number in a failure message finds its object again.
  std::mt19937 random(20261224);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution(lo, hi)(random); };
  const auto value = [&](int lo, int hi) { return static_cast<std::int16_t>(pick(lo, hi)); };
  for (int n = 0; n < 3000; ++n) {
    object = std::make_unique<Object3D>();
    Object3D& o = *object;
    o.pointCount = value(0, 40);
    o.faceCount = value(0, 60);
    // The screen as the programs see it, boxes about the largest that always fit, a little
    // more, or anything at all; depths small, at the limit of three, or anything.
    const int w = pick(1, 400), h = pick(0, 3) == 0 ? INT16_MAX / w + pick(0, 1) : pick(1, 300);
    const int kind = pick(0, 3);
    // Three depths of at most 300 cannot overflow, three about 10923 only just can, and the last
    // range overflows often.
    const int depth = std::array{300, 10923, INT16_MAX}[pick(0, 2)];
    const auto coordinate = [&](int size) {
      // One coordinate in four lies on an edge of the box, so that faces often span its full size
      // and reach the limit.
      const int c = pick(0, 3) == 0 ? size * pick(0, 1) : pick(0, size);
      return static_cast<std::int16_t>(std::clamp(c - size / 2, INT16_MIN, INT16_MAX));
    };
    for (int v = 1; v <= MaxPoints; ++v) {
      if (kind == 3)
        o.screen[v] = {value(INT16_MIN, INT16_MAX), value(INT16_MIN, INT16_MAX)};
      else if (kind == 2)
        o.screen[v] = {coordinate(w), coordinate(h)};
      else
        o.screen[v] = {value(-20, 340), value(-20, 220)};
      o.rotated[v].z = value(-std::min(depth, 32768), depth);
      // About one vertex in 200 gets the full range, where z may be -32768. Were it common, nearly
      // every object would stop early and the later faces would go untested.
      const int normal = pick(0, 200) == 0 ? INT16_MAX : 40;
      o.rotatedVertexNormals[v] = {value(-normal, normal), value(-normal, normal),
                                   value(-normal - 1, normal)};
      o.vertexShades[v] = value(-9, 40);
    }
    for (int f = 1; f <= MaxFaces; ++f) {
      Face& face = o.faces[f];
      for (int k = 1; k <= 3; ++k) {
        // Mostly a point in use; about one index in 50 may be 0, negative, beyond the points or
        // beyond the record. An object without points can only have the second kind.
        face.vertex[k] = o.pointCount > 0 && pick(0, 50) != 0 ? value(1, o.pointCount)
                                                              : value(-2, MaxPoints + 2);
        face.corners[k] = {value(-5, 5), value(-5, 5)};
      }
      const int normal = pick(0, 100) == 0 ? INT16_MAX : 40;
      face.rotatedNormal = {value(-normal, normal), value(-normal, normal),
                            value(-normal - 1, normal)};
      // Old results are random too, and are set for faces beyond the face count as well, so a
      // missing write or one too many makes the copies differ.
      face.depth = value(-5, 5);
      face.shade = value(-5, 40);
      face.hidden = static_cast<std::uint8_t>(pick(0, 2));
      o.drawList[f] = {value(-5, 900), value(-5, 5)};
    }
    lightUnit = pick(0, 3) != 0 ? light_ : Vec3i{value(-1, 1), value(-1, 1), value(-2, 2)};
    Compare(o, "object " + std::to_string(n));
    // One differing object is enough to look into, and its number is in the message; going on
    // could repeat the same failure thousands of times.
    if (HasFailure()) break;
  }
}

}  // namespace
