// The deviation convert reports for a reduction counts the parts it flattened or left out, not
// only how far the surface that is left moved.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "tests/tool/tool_support.h"

using namespace tool_test;

TEST(ToolDeviationTest, PartsFlattenedOrLeftOutCount) {
  // 250 separate regular tetrahedra of edge 2 sqrt 2, 10 apart on a 10 x 5 x 5 grid: 1000
  // points, of which at most 700 fit, so that 75 of them at least lose a point and are
  // flattened, or go.
  std::vector<std::array<double, 3>> points;
  std::vector<std::vector<int>> faces;
  for (int i = 0; i < 250; ++i) {
    const double x = 10 * (i % 10), y = 10 * (i / 10 % 5), z = 10 * (i / 50);
    const int b = static_cast<int>(points.size());
    points.insert(points.end(), {{x + 1, y + 1, z + 1},
                                 {x - 1, y - 1, z + 1},
                                 {x - 1, y + 1, z - 1},
                                 {x + 1, y - 1, z - 1}});
    for (const std::vector<int>& face :
         std::vector<std::vector<int>>{{1, 3, 2}, {1, 4, 3}, {1, 2, 4}, {2, 3, 4}})
      faces.push_back({b + face[0], b + face[1], b + face[2]});
  }
  const std::string in = WriteTempFile(Obj(points, faces), "tetrahedra.obj");
  // A flattened one moves a corner by its height, 4 / sqrt 3; the model's radius is at most
  // half the diagonal of the box from (-1, -1, -1) to (91, 41, 41).
  const double least = 100 * (4 / std::sqrt(3.0)) / std::hypot(46.0, 21.0, 21.0);

  const Converted refused = Convert(in, {"--max-deviation", "5"});
  EXPECT_EQ(refused.run.exitCode, 1) << refused.run.out;
  std::smatch said;
  const std::regex moves(
      "its 1000 faces would become [0-9]+, which moves the surface by "
      "([0-9.]+)% of the model's radius, beyond the limit of 5.0%");
  ASSERT_TRUE(std::regex_search(refused.run.err, said, moves)) << refused.run.err;
  EXPECT_GE(std::stod(said[1]), least);

  // Forced, the summary says as much.
  const Converted forced = Convert(in, {"--force"});
  ASSERT_EQ(forced.run.exitCode, 0) << forced.run.err;
  const std::regex deviation("deviation ([0-9.]+)%");
  ASSERT_TRUE(std::regex_search(forced.run.out, said, deviation)) << forced.run.out;
  EXPECT_GE(std::stod(said[1]), least);
}
