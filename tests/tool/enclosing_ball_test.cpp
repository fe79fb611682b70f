// The smallest enclosing ball that convert places a mesh about, against a brute-force search on
// small sets and against balls known by construction on sets of a million points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tools/facetor_tool/enclosing_ball.h"

namespace {

using tool::Ball;
using tool::Vec3;

using Wide = long double;

// The squared distance of two places, in long double.
Wide Distance2(const Vec3& a, const Vec3& b) {
  Wide sum = 0;
  for (int k = 0; k < 3; ++k) sum += (Wide(a[k]) - b[k]) * (Wide(a[k]) - b[k]);
  return sum;
}

// The ball through the points with its centre in their affine hull, when they are affinely
// independent: Cramer's rule on the Gram system in long double.
bool Through(const std::vector<Vec3>& s, Ball& ball) {
  const std::size_t n = s.size() - 1;
  Wide v[3][3] = {}, m[3][3] = {}, rhs[3] = {};
  for (std::size_t i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) v[i][k] = Wide(s[i + 1][k]) - s[0][k];
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j)
      for (int k = 0; k < 3; ++k) m[i][j] += v[i][k] * v[j][k];
    rhs[i] = m[i][i] / 2;
  }
  const std::function<Wide(Wide(*)[3], std::size_t)> det = [&](Wide(*a)[3], std::size_t size) {
    if (size == 1) return a[0][0];
    if (size == 2) return a[0][0] * a[1][1] - a[0][1] * a[1][0];
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  };
  Wide scale = 1;
  for (std::size_t i = 0; i < n; ++i) scale *= m[i][i];
  const Wide whole = n == 0 ? 1 : det(m, n);
  if (n > 0 && !(std::abs(whole) > 1e-12L * scale)) return false;
  Wide centre[3] = {Wide(s[0][0]), Wide(s[0][1]), Wide(s[0][2])};
  for (std::size_t i = 0; i < n; ++i) {
    Wide replaced[3][3];
    for (std::size_t r = 0; r < n; ++r)
      for (std::size_t c = 0; c < n; ++c) replaced[r][c] = c == i ? rhs[r] : m[r][c];
    const Wide lambda = det(replaced, n) / whole;
    for (int k = 0; k < 3; ++k) centre[k] += lambda * v[i][k];
  }
  ball.centre = {double(centre[0]), double(centre[1]), double(centre[2])};
  ball.radius = double(std::sqrt(Distance2(s[0], ball.centre)));
  return true;
}

// The smallest ball holding the points, from every ball through one to four of them.
Ball BruteForce(const std::vector<Vec3>& points) {
  Ball best{{}, INFINITY};
  const std::size_t n = points.size();
  const auto consider = [&](const std::vector<Vec3>& subset) {
    Ball ball;
    if (!Through(subset, ball) || ball.radius >= best.radius) return;
    for (const Vec3& p : points)
      if (std::sqrt(Distance2(p, ball.centre)) > ball.radius * (1 + 1e-12) + 1e-300) return;
    best = ball;
  };
  for (std::size_t a = 0; a < n; ++a) {
    consider({points[a]});
    for (std::size_t b = a + 1; b < n; ++b) {
      consider({points[a], points[b]});
      for (std::size_t c = b + 1; c < n; ++c) {
        consider({points[a], points[b], points[c]});
        for (std::size_t d = c + 1; d < n; ++d)
          consider({points[a], points[b], points[c], points[d]});
      }
    }
  }
  return best;
}

// A point set and the smallest ball it has.
struct Case {
  std::string name;
  std::vector<Vec3> points;
  Ball expected;
};

// A direction uniformly at random.
Vec3 Direction(std::mt19937_64& random) {
  std::normal_distribution<double> normal;
  const Vec3 d{normal(random), normal(random), normal(random)};
  const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  return {d[0] / length, d[1] / length, d[2] / length};
}

// Small sets, whose smallest ball the brute force finds.
std::vector<Case> SmallCases() {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(-1, 1);
  std::vector<Case> cases;
  const auto add = [&cases](std::string name, std::vector<Vec3> points) {
    cases.push_back({std::move(name), points, BruteForce(points)});
  };
  std::vector<Vec3> sphere, line, coincident, pair, clusters, circle, outlier, far, tiny, cube;
  for (int i = 0; i < 24; ++i) {
    const Vec3 d = Direction(random);
    sphere.push_back({3 + 5 * d[0], -2 + 5 * d[1], 7 + 5 * d[2]});
  }
  for (int i = 0; i < 30; ++i) {
    const double t = unit(random);
    line.push_back({1 + 2 * t, 2 - t, 3 + 0.5 * t});
  }
  for (int i = 0; i < 40; ++i) coincident.push_back({1.25, -3.5, 1e6});
  for (int i = 0; i < 40; ++i) pair.push_back(i % 2 ? Vec3{0, 0, 0} : Vec3{0, 4, 0});
  for (int i = 0; i < 30; ++i) {
    const double side = i % 2 ? 1000 : -1000;
    clusters.push_back({side + 1e-3 * unit(random), 1e-3 * unit(random), 1e-3 * unit(random)});
  }
  for (int i = 0; i < 30; ++i) {
    const double a = 2 * M_PI * (unit(random) + 1) / 2;
    circle.push_back({std::cos(a), std::sin(a), 0});
  }
  for (int i = 0; i < 30; ++i) outlier.push_back({unit(random), unit(random), unit(random)});
  outlier.push_back({40, 30, -20});
  for (int i = 0; i < 30; ++i)
    far.push_back({1e9 + unit(random), -1e9 + unit(random), 1e9 + unit(random)});
  for (int i = 0; i < 30; ++i)
    tiny.push_back({1e-200 * unit(random), 1e-200 * unit(random), 1e-200 * unit(random)});
  for (int i = 0; i < 8; ++i)
    cube.push_back({i & 1 ? 2. : -2., i & 2 ? 1. : -1., i & 4 ? 3. : -3.});
  add("points on a sphere", sphere);
  add("collinear points", line);
  add("one point many times", coincident);
  add("two points many times", pair);
  add("two small clusters far apart", clusters);
  add("points on a circle", circle);
  add("a cloud and one far point", outlier);
  add("a cloud far from the origin", far);
  add("a cloud of tiny coordinates", tiny);
  add("the corners of a box", cube);
  return cases;
}

// Sets of a million points whose smallest ball is known: the points on its sphere surround its
// centre, the others lie inside.
std::vector<Case> LargeCases() {
  constexpr int Million = 1000000;
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> unit(-1, 1);
  std::vector<Case> cases;
  std::vector<Vec3> ball, box, sphere;
  const Vec3 c{-4, 9, 2.5};
  for (int i = 0; i < Million; ++i) {
    const Vec3 d = Direction(random);
    // A thousand points on the sphere of radius 2 about c; the rest strictly inside it.
    const double r = i % 1000 == 0 ? 2 : 1.999 * std::cbrt((unit(random) + 1) / 2);
    ball.push_back({c[0] + r * d[0], c[1] + r * d[1], c[2] + r * d[2]});
    sphere.push_back({3 * d[0], 3 * d[1], 3 * d[2]});
    box.push_back({unit(random), unit(random), unit(random)});
  }
  for (int i = 0; i < 8; ++i)
    box[i * 1000] = {i & 1 ? 1. : -1., i & 2 ? 1. : -1., i & 4 ? 1. : -1.};
  cases.push_back({"a million random points in a ball", ball, {c, 2}});
  cases.push_back({"a million random points on a sphere", sphere, {{0, 0, 0}, 3}});
  cases.push_back({"a million random points in a cube", box, {{0, 0, 0}, std::sqrt(3.0)}});
  return cases;
}

// The ball holds every point, its radius is the smallest within the slack, and its centre is
// where a ball that small must have it.
void ExpectSmallest(const Case& c) {
  SCOPED_TRACE(c.name);
  const Ball ball = tool::SmallestBall(c.points);
  double largest = 0;
  for (const Vec3& p : c.points)
    for (double x : p) largest = std::max(largest, std::abs(x));
  const double ulps = 4 * largest * 0x1p-52;
  Wide reach2 = 0;
  for (const Vec3& p : c.points) reach2 = std::max(reach2, Distance2(p, ball.centre));
  EXPECT_LE(double(std::sqrt(reach2)), ball.radius + ulps);
  const double r = c.expected.radius;
  EXPECT_LE(ball.radius, r * (1 + tool::BallSlack) + ulps);
  EXPECT_GE(ball.radius, r * (1 - tool::BallSlack) - ulps);
  // A ball of radius R holding the points has its centre within sqrt(R^2 - r^2) of the
  // smallest one's.
  const double offset = std::sqrt(double(Distance2(ball.centre, c.expected.centre)));
  EXPECT_LE(offset, std::sqrt(2 * tool::BallSlack) * r + std::sqrt(2 * ulps * r) + ulps);
}

TEST(EnclosingBallTest, IsTheSmallestBallOnSmallSets) {
  for (const Case& c : SmallCases()) ExpectSmallest(c);
}

TEST(EnclosingBallTest, IsTheSmallestBallOnAMillionPoints) {
  for (const Case& c : LargeCases()) ExpectSmallest(c);
}

TEST(EnclosingBallTest, TheCentreIsTheBoxMiddleExactlyWhereThatIsAsGood) {
  // Symmetric about the middle of its box: the centre is exactly that middle.
  std::vector<Vec3> box;
  for (int i = 0; i < 8; ++i)
    box.push_back({i & 1 ? 0.25 : -0.5, i & 2 ? 7. : 5., i & 4 ? 1. : 0.});
  EXPECT_EQ(tool::EnclosingCentre(box), (Vec3{-0.125, 6, 0.5}));
  // The corner of a cube leans to one side: the centre is its ball's, not the box's middle.
  const std::vector<Vec3> leaning = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, 4}, {0.1, 0.1, 0.1}};
  const Ball ball = tool::SmallestBall(leaning);
  EXPECT_EQ(tool::EnclosingCentre(leaning), ball.centre);
  EXPECT_LT(ball.radius, std::sqrt(12.0));  // the box's middle (2, 2, 2) reaches sqrt(12)
  // Points that are no numbers are left out, at once.
  std::vector<Vec3> broken(1000, Vec3{NAN, 0, 0});
  broken.insert(broken.end(), box.begin(), box.end());
  broken.push_back({INFINITY, -INFINITY, 0});
  EXPECT_EQ(tool::SmallestBall(broken).radius, tool::SmallestBall(box).radius);
  EXPECT_EQ(tool::EnclosingCentre(broken), (Vec3{-0.125, 6, 0.5}));
  EXPECT_EQ(tool::EnclosingCentre({}), (Vec3{0, 0, 0}));
  EXPECT_EQ(tool::SmallestBall({{1, 2, 3}}).radius, 0);
}

}  // namespace
