// The light, the face normals and the vertex normals of an object.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "geometry/angles.h"
#include "runtime/caught_stop.h"
#include "runtime/stop.h"
#include "shading/light.h"
#include "shading/vertex_normals.h"
#include "tests/unit/vec3i_compare.h"

namespace {

struct Triangle {
  std::int16_t v1, v2, v3;
};

// An object of these points and faces, as the loader leaves it.
std::unique_ptr<Object3D> Model(std::initializer_list<Vec3i> points,
                                std::initializer_list<Triangle> faces) {
  auto object = std::make_unique<Object3D>();
  for (const Vec3i& p : points) object->points[++object->pointCount] = p;
  for (const Triangle& t : faces) {
    Face& face = object->faces[++object->faceCount];
    face.vertex[1] = t.v1;
    face.vertex[2] = t.v2;
    face.vertex[3] = t.v3;
  }
  return object;
}

// The normal of the one face over three points.
Vec3i NormalOf(Vec3i p1, Vec3i p2, Vec3i p3) {
  auto object = Model({p1, p2, p3}, {{1, 2, 3}});
  ComputeFaceNormals(*object);
  return object->faces[1].normal;
}

class NormalsTest : public testing::Test {
 protected:
  void SetUp() override { BuildAngleTables(); }
};

TEST_F(NormalsTest, TheLightIsTheUnitVectorTowardsTheViewer) {
  auto object = Model({}, {});
  ComputeFaceNormals(*object);
  EXPECT_EQ(lightVector, (Vec3i{0, 0, -1}));
  EXPECT_EQ(static_cast<Extended>(lightLength), 1);
  EXPECT_EQ(lightUnit, (Vec3i{0, 0, -1}));
}

TEST_F(NormalsTest, FaceNormalsHaveLength32AndFollowTheWinding) {
  struct Case {
    Vec3i p1, p2, p3, normal;
  } cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 32}},
      {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -32}},
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {0, -23, 23}},  // 32 / sqrt 2 = 22.63
      {{5, 5, 5}, {6, 5, 5}, {5, 6, 6}, {0, -23, 23}},  // only the edges count
      {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}},     // collinear
      {{3, 4, 5}, {3, 4, 5}, {7, 1, 2}, {0, 0, 0}},     // two corners the same
      {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {{0, 0, 0}, {181, 0, 0}, {0, 181, 0}, {0, 0, 32}},  // 181 * 181 still fits
      {{0, 0, 0}, {0, 181, 0}, {0, 0, 181}, {32, 0, 0}},
      {{0, 0, 0}, {0, 100, 100}, {0, 200, 200}, {0, 0, 0}},  // 20000 - 20000
      {{0, 0, 0}, {1, 2, 3}, {3, 1, 2}, {4, 26, -18}},       // (1, 7, -5) * 32 / sqrt 75
      {{0, 0, 0}, {2, 0, 0}, {1, 2, 0}, {0, 0, 32}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormalOf(c.p1, c.p2, c.p3), c.normal) << c.p1 << c.p2 << c.p3;
  }
}

// A cube with corners at +-50, each side split into two triangles listed clockwise from outside.
std::unique_ptr<Object3D> Cube() {
  return Model({{-50, 50, -50},
                {50, 50, -50},
                {50, -50, -50},
                {-50, -50, -50},
                {-50, 50, 50},
                {50, 50, 50},
                {50, -50, 50},
                {-50, -50, 50}},
               {{1, 2, 3},
                {1, 3, 4},  // front, z = -50
                {6, 5, 8},
                {6, 8, 7},  // back
                {5, 1, 4},
                {5, 4, 8},  // left
                {2, 6, 7},
                {2, 7, 3},  // right
                {5, 6, 2},
                {5, 2, 1},  // top
                {4, 3, 7},
                {4, 7, 8}});  // bottom
}

TEST_F(NormalsTest, CubeFacesPointOutwards) {
  auto cube = Cube();
  ComputeFaceNormals(*cube);
  const Vec3i outward[] = {{0, 0, -32}, {0, 0, 32}, {-32, 0, 0},
                           {32, 0, 0},  {0, 32, 0}, {0, -32, 0}};
  for (int f = 1; f <= 12; ++f)
    EXPECT_EQ(cube->faces[f].normal, outward[(f - 1) / 2]) << "face " << f;
}

TEST_F(NormalsTest, FacesTooLargeForSixteenBitsStop) {
  struct Case {
    Vec3i p1, p2, p3;
    int error;
  } cases[] = {
      {{0, 0, 0}, {0, 182, 0}, {0, 0, 182}, ArithmeticOverflow},       // a.y * b.z = 33124
      {{0, 0, 0}, {0, 100, -100}, {0, 200, 200}, ArithmeticOverflow},  // 20000 - (-20000)
      {{-32768, 0, 0}, {32767, 0, 0}, {0, 0, 0}, ArithmeticOverflow},  // the edge P2 - P1
      {{0, 1, 0}, {0, 0, 0}, {0, -32768, 0}, ArithmeticOverflow},      // the edge P3 - P1
      {{0, 0, 0}, {1, 0, 1}, {-32768, 0, 1}, ArithmeticOverflow},      // ny = -32768 - 1
      {{0, 0, 0}, {0, 0, 1}, {-32768, 0, 0}, -1},                      // ny = -32768 - 0 fits
      {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, -1},
      {{0, 0, 0}, {0, 181, 0}, {0, 0, 181}, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RunErrorOf([&] { NormalOf(c.p1, c.p2, c.p3); }), c.error) << c.p1 << c.p2 << c.p3;
}

TEST_F(NormalsTest, AVertexIndexOutsideTheRecordStopsWithRangeError) {
  for (std::int16_t index : {std::int16_t{0}, std::int16_t{-1}, std::int16_t{MaxPoints + 1}}) {
    auto object = Model({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}, {1, index, 3}});
    EXPECT_EQ(RunErrorOf([&] { ComputeFaceNormals(*object); }), RangeCheckError) << index;
  }
  // Above the point count but inside the record, a cleared entry is (0, 0, 0).
  auto object = Model({{0, 0, 0}, {1, 0, 0}}, {{2, 1, MaxPoints}});
  ComputeFaceNormals(*object);
  EXPECT_EQ(object->faces[1].normal, (Vec3i{0, 0, 0}));
}

TEST_F(NormalsTest, VertexNormalsAverageTheFacesThatUseTheVertex) {
  struct Case {
    std::vector<Vec3i> faceNormals;
    Vec3i normal;
  } cases[] = {
      {{{0, 0, 32}}, {0, 0, 32}},
      {{{32, 0, 0}, {0, 32, 0}, {0, 0, 32}}, {18, 18, 18}},              // 32 / sqrt 3 = 18.48
      {{{32, 0, 0}, {32, 0, 0}, {0, 32, 0}, {0, 0, 32}}, {26, 13, 13}},  // every face weighs 1
      {{{0, -23, 23}, {0, 0, 32}}, {0, -12, 30}},
      {{{0, 0, 32}, {0, 0, -32}}, {0, 0, 0}},  // they cancel
      {{{0, 0, 0}}, {0, 0, 0}},
      {{{-32, 0, 0}, {0, -32, 0}}, {-23, -23, 0}},
  };
  for (const Case& c : cases) {
    auto object = Model({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {});
    ComputeFaceNormals(*object);
    for (const Vec3i& n : c.faceNormals) {
      Face& face = object->faces[++object->faceCount];
      face.vertex[1] = 2;
      face.vertex[2] = 1;
      face.vertex[3] = 3;
      face.normal = n;
    }
    ComputeVertexNormals(*object);
    EXPECT_EQ(object->vertexNormals[1], c.normal) << c.faceNormals.size() << " faces";
  }
}

TEST_F(NormalsTest, OnlyTheFacesNamingAVertexCountAndEachOnce) {
  auto object =
      Model({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{1, 1, 2}, {1, 3, 0}, {2, 3, 900}});
  ComputeFaceNormals(*Model({}, {}));    // the light only: these faces are set by hand
  object->faces[1].normal = {32, 0, 0};  // names vertex 1 twice: still one face
  object->faces[2].normal = {0, 32, 0};  // an index outside the record matches nothing
  object->faces[3].normal = {0, 0, 32};
  object->vertexNormals[4] = {1, 2, 3};  // no face uses vertex 4
  ComputeVertexNormals(*object);
  EXPECT_EQ(object->vertexNormals[1], (Vec3i{23, 23, 0}));
  EXPECT_EQ(object->vertexNormals[2], (Vec3i{23, 0, 23}));
  EXPECT_EQ(object->vertexNormals[3], (Vec3i{0, 23, 23}));
  EXPECT_EQ(object->vertexNormals[4], (Vec3i{1, 2, 3}));
}

}  // namespace
