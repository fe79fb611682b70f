// Rotation, normals and classification in each program's build: capacity and vertex normals.
#include <gtest/gtest.h>

#include <memory>

#include "facts/facts.h"
#include "flavour/flavour.h"
#include "geometry/angles.h"
#include "geometry/transform.h"
#include "runtime/caught_stop.h"
#include "runtime/stop.h"
#include "shading/classify.h"
#include "shading/light.h"
#include "shading/vertex_normals.h"
#include "tests/support/cube.h"

namespace {

// Prepares the cube as the program does at start-up and runs one frame's geometry on it.
void OneFrame(Object3D& cube, Vec3i angle) {
  ComputeFaceNormals(cube);
  if constexpr (HasVertexNormals) ComputeVertexNormals(cube);
  cube.angle = angle;
  TransformObject(cube);
  ProjectObject(cube);
  ClassifyFaces(cube);
}

class GeometryShadingTest : public testing::Test {
 protected:
  void SetUp() override {
    BuildAngleTables();
    eyeOffset = {0, 0, EyeDistance};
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
  EXPECT_EQ(MaxPoints, HasVertexNormals ? 700 : 1200);
  // The cube's first corner stored at the last index of the record works like index 1.
  auto cube = TestCube(MaxPoints);
  cube->pointCount = MaxPoints;
  OneFrame(*cube, {0, 0, 0});
  ASSERT_EQ(visibleCount, 2);
  EXPECT_EQ(cube->drawList[1].face, 1);
  EXPECT_EQ(cube->faces[1].corners[1].x, 109);  // 160 - Round(50 * 256 / 250)
  EXPECT_EQ(cube->faces[1].corners[1].y, 49);
  EXPECT_EQ(cube->faces[1].shade, 32);

  // One past it is outside the record, wherever it is first used.
  auto beyond = TestCube(MaxPoints + 1);
  EXPECT_EQ(RunErrorOf([&] { ComputeFaceNormals(*beyond); }), RangeCheckError);
  auto unprepared = TestCube();
  unprepared->faces[7].vertex[3] = MaxPoints + 1;
  EXPECT_EQ(RunErrorOf([&] { ClassifyFaces(*unprepared); }), RangeCheckError);
}

TEST_F(GeometryShadingTest, VertexShadesExistWhereTheProgramHasVertexNormals) {
  auto cube = TestCube();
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
