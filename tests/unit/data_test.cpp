// The object files in data/: each loads, and is a closed solid wound clockwise from outside.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "object/loader.h"
#include "object/object.h"
#include "runtime/caught_stop.h"
#include "tools/mesh_check/mesh_check.h"

namespace {

struct DataFile {
  const char* name;
  int points, faces;
  bool starShaped;  // every face plane passes outside the mean of the points
};

const DataFile dataFiles[] = {{"cube.xyz", 8, 12, true},      {"thing.xyz", 32, 60, true},
                              {"sphere.xyz", 252, 500, true}, {"torus.xyz", 288, 576, false},
                              {"knot.xyz", 396, 792, false},  {"gem.xyz", 42, 80, true},
                              {"star.xyz", 32, 60, true}};

using mesh_check::Dot;
using mesh_check::Point;

// Loads the named file of data/ into slot 1 and gives its record; a failed load fails the test.
const Object3D* Load(const std::string& name) {
  ProgramStop stop = StopOf([&] { LoadObject(1, std::string(FACETOR_DATA_DIR) + "/" + name); });
  EXPECT_EQ(stop.code, -1) << name << " did not load: " << stop.line;
  return stop.code == -1 ? &SlotObject(1) : nullptr;
}

// Frees slot 1 when the test ends, however it ends.
struct FreeSlotOne {
  ~FreeSlotOne() { FreeObject(1); }
};

class DataFileTest : public testing::TestWithParam<DataFile> {};

TEST_P(DataFileTest, IsAClosedSolidWithEveryFaceClockwiseFromOutside) {
  const DataFile& file = GetParam();
  const Object3D* loaded = Load(file.name);
  ASSERT_NE(loaded, nullptr);
  FreeSlotOne freeSlot;
  const Object3D& object = *loaded;
  ASSERT_EQ(object.pointCount, file.points);
  ASSERT_EQ(object.faceCount, file.faces);

  std::vector<Point> points;
  Point sum{0, 0, 0};
  for (int i = 1; i <= object.pointCount; ++i) {
    const Point& p =
        points.emplace_back(Point{object.points[i].x, object.points[i].y, object.points[i].z});
    for (int k = 0; k < 3; ++k) sum[k] += p[k];
  }
  std::vector<mesh_check::Face> faces;
  for (int f = 1; f <= object.faceCount; ++f) {
    const Face& face = object.faces[f];
    bool inRange = true;
    for (int k = 1; k <= 3; ++k)
      inRange = inRange && face.vertex[k] >= 1 && face.vertex[k] <= object.pointCount;
    ASSERT_TRUE(inRange) << "face " << f;
    faces.push_back({face.vertex[1], face.vertex[2], face.vertex[3]});
    const Point &p1 = points[face.vertex[1] - 1], &p2 = points[face.vertex[2] - 1],
                &p3 = points[face.vertex[3] - 1];
    const Point normal = mesh_check::Normal(p1, p2, p3);
    if (file.starShaped) {
      // n . (centroid - mean) > 0, scaled by 3 * pointCount to stay in integers.
      const std::int64_t n = object.pointCount;
      Point out;
      for (int k = 0; k < 3; ++k) out[k] = n * (p1[k] + p2[k] + p3[k]) - 3 * sum[k];
      EXPECT_GT(Dot(normal, out), 0) << "face " << f << " faces inwards";
    } else {
      EXPECT_NE(Dot(normal, normal), 0) << "face " << f << " has no area";
    }
  }
  const mesh_check::Closure closure = mesh_check::CheckClosure(points, faces);
  for (std::int32_t unused : closure.unusedPoints) ADD_FAILURE() << "point " << unused << " unused";
  // Each directed edge once and its reverse once: closed, and wound one way throughout.
  for (const mesh_check::EdgeFault& fault : closure.faults) {
    ADD_FAILURE() << "face " << fault.face + 1 << ": edge " << fault.from << "-" << fault.to
                  << (fault.open ? " has no reverse" : " is run twice the same way");
  }
  // With a consistent winding, a positive volume means the normals point out.
  EXPECT_TRUE(closure.volume6 > 0);
}

INSTANTIATE_TEST_SUITE_P(Data, DataFileTest, testing::ValuesIn(dataFiles),
                         [](const testing::TestParamInfo<DataFile>& info) {
                           std::string name = info.param.name;
                           return name.substr(0, name.find('.'));
                         });

TEST(DataCubeTest, HasItsCornersAtPlusAndMinus50) {
  const Object3D* cube = Load("cube.xyz");
  ASSERT_NE(cube, nullptr);
  FreeSlotOne freeSlot;
  for (int i = 1; i <= cube->pointCount; ++i) {
    for (int c : {cube->points[i].x, cube->points[i].y, cube->points[i].z})
      EXPECT_TRUE(c == 50 || c == -50) << "point " << i;
  }
}

}  // namespace
