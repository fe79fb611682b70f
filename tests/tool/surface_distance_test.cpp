// The distance of points to a surface that convert measures a reduction by, against a search of
// every face and against distances known by construction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tools/facetor_tool/surface_distance.h"

namespace {

using tool::Mesh;
using tool::Vec3;

// The distance of p to triangle abc, as the smallest over a fine grid of the triangle's places
// and its three edges: slow, and independent of how the tool finds it.
double SampledDistance(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
  constexpr int Steps = 100;
  double best = INFINITY;
  for (int i = 0; i <= Steps; ++i) {
    for (int j = 0; i + j <= Steps; ++j) {
      const double u = double(i) / Steps, v = double(j) / Steps, w = 1 - u - v;
      double sum = 0;
      for (int k = 0; k < 3; ++k) {
        const double d = p[k] - (w * a[k] + u * b[k] + v * c[k]);
        sum += d * d;
      }
      best = std::min(best, sum);
    }
  }
  return std::sqrt(best);
}

// The largest distance of the points to the nearest face, by sampling every face.
double SampledFarthest(const std::vector<Vec3>& points, const Mesh& surface) {
  double farthest = 0;
  for (const Vec3& p : points) {
    double nearest = INFINITY;
    for (const auto& t : surface.faces)
      nearest = std::min(nearest, SampledDistance(p, surface.points[t[0]], surface.points[t[1]],
                                                  surface.points[t[2]]));
    farthest = std::max(farthest, nearest);
  }
  return farthest;
}

TEST(SurfaceDistanceTest, IsTheDistanceToTheNearestFace) {
  // One triangle in the plane z = 0 and places about it whose distances are known.
  const Mesh triangle{{{0, 0, 0}, {4, 0, 0}, {0, 3, 0}}, {{0, 1, 2}}};
  struct Case {
    std::string name;
    Vec3 point;
    double distance;
  } cases[] = {
      {"on a corner", {4, 0, 0}, 0},
      {"above the inside", {1, 1, 2.5}, 2.5},
      {"below the inside", {1, 1, -7}, 7},
      {"beyond a corner", {-3, -4, 0}, 5},
      // (4, 3) lies 12/5 from the line 3x + 4y = 12 through (4, 0) and (0, 3).
      {"beyond the long edge, in the plane", {4, 3, 0}, 12.0 / 5},
      {"beyond an edge and above", {2, -3, 4}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(tool::FarthestFrom({c.point}, triangle), c.distance, 1e-12);
  }
  EXPECT_EQ(tool::FarthestFrom({}, triangle), 0);
  EXPECT_EQ(tool::FarthestFrom({{1, 2, 3}}, Mesh{}), INFINITY);
}

TEST(SurfaceDistanceTest, FindsTheFarthestPointAmongMany) {
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> unit(-1, 1);
  // Random faces in a box, points around them: some on the faces, some far off.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Mesh surface;
    for (int f = 0; f < 30; ++f) {
      const Vec3 centre{10 * unit(random), 10 * unit(random), 10 * unit(random)};
      for (int k = 0; k < 3; ++k)
        surface.points.push_back(
            {centre[0] + unit(random), centre[1] + unit(random), centre[2] + unit(random)});
      const auto base = static_cast<std::uint32_t>(3 * f);
      surface.faces.push_back({base, base + 1, base + 2});
    }
    std::vector<Vec3> points = surface.points;
    for (int i = 0; i < 100; ++i)
      points.push_back({14 * unit(random), 14 * unit(random), 14 * unit(random)});
    std::shuffle(points.begin(), points.end(), random);
    const double sampled = SampledFarthest(points, surface);
    // The sampling finds a place of the face at most a grid step from the nearest one.
    EXPECT_NEAR(tool::FarthestFrom(points, surface), sampled, 0.05);
  }
}

}  // namespace
