#include "tools/facetor_tool/enclosing_ball.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace tool {

namespace {

// A ball while it is searched for: its squared radius, and the squared distance up to which a
// point counts as inside, which allows for rounding.
struct Trial {
  Vec3 centre{};
  double radius2 = 0;
  double limit2 = 0;
};

// The ball whose boundary passes through up to four points and whose centre lies in their
// affine hull, when they are affinely independent; the smallest ball holding them otherwise.
class Support {
 public:
  explicit Support(double slack) : slack_(slack) {}

  // True when the point lies in the ball, up to the rounding the search allows for.
  static bool Holds(const Trial& ball, const Vec3& p) {
    return Distance2(p, ball.centre) <= ball.limit2;
  }

  // The ball through the points.
  Trial Through(const Vec3* points, int count) const {
    Trial ball;
    if (count == 1) {
      ball.centre = points[0];
    } else if (count == 2) {
      for (int k = 0; k < 3; ++k) ball.centre[k] = (points[0][k] + points[1][k]) / 2;
      ball.radius2 = Distance2(points[0], points[1]) / 4;
    } else if (!Circumscribed(points, count, ball)) {
      return SmallestOf(points, count);
    }
    return Limited(ball);
  }

  // The ball with the distance up to which a point counts as inside.
  Trial Limited(Trial ball) const {
    const double r = std::sqrt(ball.radius2) + slack_;
    ball.limit2 = r * r;
    return ball;
  }

 private:
  // The ball through three or four points with its centre in their plane or space; false when
  // they lie too nearly on one line or in one plane for that ball to be found.
  static bool Circumscribed(const Vec3* points, int count, Trial& ball) {
    // Scaled to the longest edge from the first point, so that no product overflows.
    const int n = count - 1;
    Vec3 v[3];
    double longest = 0;
    for (int i = 0; i < n; ++i) {
      v[i] = Minus(points[i + 1], points[0]);
      longest = std::max(longest, std::sqrt(Dot(v[i], v[i])));
    }
    if (!(longest > 0)) return false;
    for (int i = 0; i < n; ++i)
      for (double& c : v[i]) c /= longest;
    // The centre is points[0] + longest * sum(lambda_j v_j) with 2 v_i . (c - p0) = |v_i|^2.
    double m[3][4] = {};
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) m[i][j] = Dot(v[i], v[j]);
      m[i][n] = Dot(v[i], v[i]) / 2;
    }
    // The determinant against the product of the diagonal (Hadamard's bound) says how nearly
    // the points are dependent.
    double bound = 1;
    for (int i = 0; i < n; ++i) bound *= m[i][i];
    double det = 1;
    for (int col = 0; col < n; ++col) {
      int pivot = col;
      for (int row = col + 1; row < n; ++row)
        if (std::abs(m[row][col]) > std::abs(m[pivot][col])) pivot = row;
      if (pivot != col) {
        for (int k = 0; k <= n; ++k) std::swap(m[pivot][k], m[col][k]);
        det = -det;
      }
      if (m[col][col] == 0) return false;
      det *= m[col][col];
      for (int row = col + 1; row < n; ++row) {
        const double f = m[row][col] / m[col][col];
        for (int k = col; k <= n; ++k) m[row][k] -= f * m[col][k];
      }
    }
    if (!(std::abs(det) > 1e-10 * bound)) return false;
    double lambda[3] = {};
    for (int row = n - 1; row >= 0; --row) {
      double sum = m[row][n];
      for (int k = row + 1; k < n; ++k) sum -= m[row][k] * lambda[k];
      lambda[row] = sum / m[row][row];
    }
    ball.centre = points[0];
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < 3; ++k) ball.centre[k] += longest * lambda[i] * v[i][k];
    ball.radius2 = 0;
    for (int i = 0; i < count; ++i)
      ball.radius2 = std::max(ball.radius2, Distance2(points[i], ball.centre));
    return std::isfinite(ball.radius2);
  }

  // The smallest ball holding three or four points that lie nearly on one line or in one
  // plane: the smallest of the balls through fewer of them that holds them all.
  Trial SmallestOf(const Vec3* points, int count) const {
    Trial best;
    bool found = false;
    auto consider = [&](const Trial& ball) {
      if (found && ball.radius2 >= best.radius2) return;
      for (int i = 0; i < count; ++i)
        if (!Holds(ball, points[i])) return;
      best = ball;
      found = true;
    };
    for (int a = 0; a < count; ++a) {
      for (int b = a + 1; b < count; ++b) {
        const Vec3 pair[2] = {points[a], points[b]};
        consider(Through(pair, 2));
        for (int c = b + 1; c < count && count == 4; ++c) {
          const Vec3 triple[3] = {points[a], points[b], points[c]};
          Trial ball;
          if (Circumscribed(triple, 3, ball)) consider(Limited(ball));
        }
      }
    }
    if (found) return best;
    // Rounding can leave every candidate a hair short: the pair farthest apart, grown to hold
    // all of them.
    Trial ball = Through(points, 2);
    for (int a = 0; a < count; ++a)
      for (int b = a + 1; b < count; ++b)
        if (Distance2(points[a], points[b]) / 4 > ball.radius2) {
          const Vec3 pair[2] = {points[a], points[b]};
          ball = Through(pair, 2);
        }
    for (int i = 0; i < count; ++i)
      ball.radius2 = std::max(ball.radius2, Distance2(points[i], ball.centre));
    return Limited(ball);
  }

  double slack_;
};

// Welzl's search over points[0..end) with the given points fixed on the boundary, as loops:
// a point outside the ball so far joins the boundary of the ball of the points before it.
Trial Search(const std::vector<Vec3>& points, std::size_t end, Vec3* boundary, int fixed,
             const Support& support) {
  Trial ball = support.Through(fixed > 0 ? boundary : points.data(), std::max(fixed, 1));
  if (fixed == 4) return ball;
  for (std::size_t i = fixed > 0 ? 0 : 1; i < end; ++i) {
    if (support.Holds(ball, points[i])) continue;
    boundary[fixed] = points[i];
    ball = Search(points, i, boundary, fixed + 1, support);
  }
  return ball;
}

// The next number of a fixed sequence (splitmix64), for the shuffle.
std::uint64_t Next(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// True when every coordinate is a finite number.
bool Finite(const Vec3& p) {
  return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// The middle of the bounding box of the finite points, and a power of two at least as large as
// its half-extent (0 when there is no extent).
std::pair<Vec3, double> Box(const std::vector<Vec3>& points) {
  Vec3 lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
  for (const Vec3& p : points) {
    if (!Finite(p)) continue;
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], p[k]);
      hi[k] = std::max(hi[k], p[k]);
    }
  }
  if (!(lo[0] <= hi[0])) return {{0, 0, 0}, 0};
  const Vec3 middle{(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
  double half = 0;
  for (int k = 0; k < 3; ++k) half = std::max({half, hi[k] - middle[k], middle[k] - lo[k]});
  int exponent = 0;
  std::frexp(half, &exponent);
  return {middle, half > 0 && std::isfinite(half) ? std::ldexp(1.0, exponent) : 0};
}

// The largest distance of a point from the centre, squared in units of the power of two.
double Reach(const std::vector<Vec3>& points, const Vec3& centre, double scale) {
  double reach2 = 0;
  for (const Vec3& p : points) {
    if (!Finite(p)) continue;
    Vec3 d = Minus(p, centre);
    for (double& x : d) x /= scale;
    reach2 = std::max(reach2, Dot(d, d));
  }
  return std::sqrt(reach2) * scale;
}

// The smallest ball, with the box's middle and the radius about it, which bounds the rounding.
struct Found {
  Ball ball;
  Vec3 box{};
  double boxReach = 0;
};

// Finds the smallest ball in coordinates about the box's middle scaled by a power of two to
// the box's size, so that rounding is relative to the size of the set, whatever its distance
// from the origin, and no square overflows or vanishes.
Found Find(const std::vector<Vec3>& points) {
  Found found;
  const auto [middle, scale] = Box(points);
  found.box = middle;
  found.ball.centre = middle;
  if (!(scale > 0)) return found;  // one place, or none that is a number
  // A random order makes the expected work linear whatever order the file has. A point that
  // is no number fits no ball: it is left out.
  std::vector<Vec3> order;
  order.reserve(points.size());
  for (const Vec3& p : points)
    if (Finite(p))
      order.push_back(
          {(p[0] - middle[0]) / scale, (p[1] - middle[1]) / scale, (p[2] - middle[2]) / scale});
  found.boxReach = Reach(order, {0, 0, 0}, 1);
  std::uint64_t state = 0x6661636574;
  for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[Next(state) % i]);
  const Support support(found.boxReach * 1e-12);
  Vec3 boundary[4];
  const Trial trial = Search(order, order.size(), boundary, 0, support);
  found.boxReach *= scale;
  for (int k = 0; k < 3; ++k) found.ball.centre[k] = middle[k] + trial.centre[k] * scale;
  found.ball.radius = Reach(points, found.ball.centre, scale);
  return found;
}

}  // namespace

Ball SmallestBall(const std::vector<Vec3>& points) {
  if (points.empty()) return {};
  return Find(points).ball;
}

Vec3 EnclosingCentre(const std::vector<Vec3>& points) {
  if (points.empty()) return {0, 0, 0};
  const Found found = Find(points);
  // The box's middle stands where it is as good as the smallest ball up to rounding: a file
  // symmetric about it keeps exactly that centre.
  if (found.boxReach <= found.ball.radius * (1 + 1e-12)) return found.box;
  return found.ball.centre;
}

}  // namespace tool
