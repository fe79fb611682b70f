// Rotation, normals and classification in each program's build: capacity and vertex normals.
#include <gtest/gtest.h>

#include <memory>

#include "geometry/angles.h"
#include "geometry/transform.h"
#include "runtime/stop.h"
#include "shading/classify.h"
#include "shading/light.h"
#include "tests/support/stops.h"
#if FACETOR_VERTEX_NORMALS
#include "shading/vertex_normals.h"
#endif

namespace {

// A cube with corners at +-50, each side two triangles listed clockwise from outside, whose
// first vertex is moved to the given index.
std::unique_ptr<Object3D> Cube(int firstVertex = 1) {
  auto cube = std::make_unique<Object3D>();
  const Vec3i points[] = {{-50, 50, -50}, {50, 50, -50}, {50, -50, -50}, {-50, -50, -50},
                          {-50, 50, 50},  {50, 50, 50},  {50, -50, 50},  {-50, -50, 50}};
  const std::int16_t faces[][3] = {{1, 2, 3}, {1, 3, 4}, {6, 5, 8}, {6, 8, 7},
                                   {5, 1, 4}, {5, 4, 8}, {2, 6, 7}, {2, 7, 3},
                                   {5, 6, 2}, {5, 2, 1}, {4, 3, 7}, {4, 7, 8}};
  for (const Vec3i& p : points) cube->points[++cube->pointCount] = p;
  for (const auto& f : faces) {
    Face& face = cube->faces[++cube->faceCount];
    for (int k = 1; k <= 3; ++k)
      face.vertex[k] = static_cast<std::int16_t>(f[k - 1] == 1 ? firstVertex : f[k - 1]);
  }
  if (firstVertex != 1 && firstVertex <= MaxPoints) cube->points[firstVertex] = points[0];
  return cube;
}

// Prepares the cube as the program does at start-up and runs one frame's geometry on it.
void OneFrame(Object3D& cube, Vec3i angle) {
  ComputeFaceNormals(cube);
#if FACETOR_VERTEX_NORMALS
  ComputeVertexNormals(cube);
#endif
  cube.angle = angle;
  TransformObject(cube);
  ProjectObject(cube);
  ClassifyFaces(cube);
}

class GeometryShadingTest : public testing::Test {
 protected:
  void SetUp() override {
    BuildAngleTables();
    eyeOffset = {0, 0, 300};
  }
};

TEST_F(GeometryShadingTest, EveryProgramSetsTheSameLight) {
  auto empty = std::make_unique<Object3D>();
  ComputeFaceNormals(*empty);
  EXPECT_EQ(lightVector.z, -1);
  EXPECT_EQ(lightUnit.x, 0);
  EXPECT_EQ(lightUnit.y, 0);
  EXPECT_EQ(lightUnit.z, -1);
#if FACETOR_VERTEX_NORMALS
  EXPECT_EQ(static_cast<Extended>(lightLength), 1);
#endif
}

TEST_F(GeometryShadingTest, PointIndicesReachToTheCapacityOfThisProgram) {
#if FACETOR_VERTEX_NORMALS
  EXPECT_EQ(MaxPoints, 700);
#else
  EXPECT_EQ(MaxPoints, 1200);
#endif
  // The cube's first corner stored at the last index of the record works like index 1.
  auto cube = Cube(MaxPoints);
  cube->pointCount = MaxPoints;
  OneFrame(*cube, {0, 0, 0});
  ASSERT_EQ(visibleCount, 2);
  EXPECT_EQ(cube->drawList[1].face, 1);
  EXPECT_EQ(cube->faces[1].corners[1].x, 109);  // 160 - Round(50 * 256 / 250)
  EXPECT_EQ(cube->faces[1].corners[1].y, 49);
  EXPECT_EQ(cube->faces[1].shade, 32);

  // One past it is outside the record, wherever it is first used.
  auto beyond = Cube(MaxPoints + 1);
  EXPECT_EQ(RunErrorOf([&] { ComputeFaceNormals(*beyond); }), RangeCheckError);
  auto unprepared = Cube();
  unprepared->faces[7].vertex[3] = MaxPoints + 1;
  EXPECT_EQ(RunErrorOf([&] { ClassifyFaces(*unprepared); }), RangeCheckError);
}

TEST_F(GeometryShadingTest, VertexShadesExistWhereTheProgramHasVertexNormals) {
  auto cube = Cube();
  OneFrame(*cube, {0, 180, 0});
  ASSERT_EQ(visibleCount, 2);
  EXPECT_EQ(cube->drawList[1].face, 3);
  EXPECT_EQ(cube->drawList[2].face, 4);
#if FACETOR_VERTEX_NORMALS
  // Vertex 6 is used by two back triangles, one right and one top: (13, 13, 26), turned.
  EXPECT_EQ(cube->rotatedVertexNormals[6].x, -13);
  EXPECT_EQ(cube->rotatedVertexNormals[6].z, -26);
  EXPECT_EQ(cube->vertexShades[6], 26);
  EXPECT_EQ(cube->vertexShades[1], 0);  // on no visible face: never written
#endif
}

}  // namespace
