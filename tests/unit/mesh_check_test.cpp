// The closed-and-clockwise check that the data test, tools/shapes and facetor_tool share.
#include <gtest/gtest.h>

#include <vector>

#include "tools/mesh_check/mesh_check.h"

namespace {

using mesh_check::CheckClosure;
using mesh_check::Face;

// A tetrahedron wound clockwise seen from outside, and a fifth point no face names.
const std::vector<mesh_check::Point> Points = {
    {0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}, {5, 5, 5}};
const std::vector<Face> Tetrahedron = {{1, 2, 3}, {1, 4, 2}, {1, 3, 4}, {2, 4, 3}};

TEST(MeshCheckTest, AClosedSolidWoundOneWayHasNoFaultAndItsVolume) {
  const auto closure = CheckClosure(Points, Tetrahedron);
  EXPECT_TRUE(closure.Closed());
  EXPECT_EQ(closure.unusedPoints, (std::vector<std::int32_t>{5}));
  EXPECT_TRUE(closure.volume6 == 1000 || closure.volume6 == -1000);
  // Turned inside out: the same closure, the volume negated.
  std::vector<Face> inverted;
  for (const Face& f : Tetrahedron) inverted.push_back({f[0], f[2], f[1]});
  const auto inside = CheckClosure(Points, inverted);
  EXPECT_TRUE(inside.Closed());
  EXPECT_TRUE(inside.volume6 == -closure.volume6);
}

TEST(MeshCheckTest, AFlippedFaceAndAMissingFaceNameTheirEdges) {
  std::vector<Face> flipped = Tetrahedron;
  flipped[3] = {2, 3, 4};
  const auto closure = CheckClosure(Points, flipped);
  ASSERT_FALSE(closure.Closed());
  // Its three edges now run the way its neighbours run them: each is doubled, and neither it nor
  // the neighbour has a reverse.
  int doubled = 0;
  for (const auto& fault : closure.faults) {
    if (fault.open) continue;
    ++doubled;
    EXPECT_EQ(fault.face, 3u);
    ASSERT_TRUE(fault.sameWayAs.has_value());
    EXPECT_LT(*fault.sameWayAs, 3u);
  }
  EXPECT_EQ(doubled, 3);
  EXPECT_EQ(closure.faults.size(), 9u);

  const std::vector<Face> open(Tetrahedron.begin(), Tetrahedron.end() - 1);
  const auto faults = CheckClosure(Points, open).faults;
  ASSERT_EQ(faults.size(), 3u);  // the three edges of the missing face's neighbours
  for (const auto& fault : faults) EXPECT_TRUE(fault.open);
}

}  // namespace
