#include "tools/facetor_tool/surface_distance.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace tool {

namespace {

// The place a + t (b - a).
Vec3 Along(const Vec3& a, const Vec3& b, double t) {
  return {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])};
}

// The squared distance of p to the nearest place on segment ab.
double SegmentDistance2(const Vec3& p, const Vec3& a, const Vec3& b) {
  const Vec3 ab = Minus(b, a);
  const double length2 = Dot(ab, ab);
  const double t = length2 > 0 ? std::clamp(Dot(Minus(p, a), ab) / length2, 0.0, 1.0) : 0.0;
  return Distance2(p, Along(a, b, t));
}

// The squared distance of p to the nearest place on triangle abc: inside it where p's
// projection falls inside, else on the nearest of its edges.
double TriangleDistance2(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
  const Vec3 ab = Minus(b, a), ac = Minus(c, a), ap = Minus(p, a);
  const double d00 = Dot(ab, ab), d01 = Dot(ab, ac), d11 = Dot(ac, ac);
  const double d20 = Dot(ap, ab), d21 = Dot(ap, ac);
  const double denominator = d00 * d11 - d01 * d01;
  if (denominator > 0) {
    const double v = (d11 * d20 - d01 * d21) / denominator;
    const double w = (d00 * d21 - d01 * d20) / denominator;
    if (v >= 0 && w >= 0 && v + w <= 1) {
      const Vec3 q{a[0] + v * ab[0] + w * ac[0], a[1] + v * ab[1] + w * ac[1],
                   a[2] + v * ab[2] + w * ac[2]};
      return Distance2(p, q);
    }
  }
  return std::min(
      {SegmentDistance2(p, a, b), SegmentDistance2(p, b, c), SegmentDistance2(p, c, a)});
}

// An axis-aligned box.
struct Box {
  Vec3 low{INFINITY, INFINITY, INFINITY};
  Vec3 high{-INFINITY, -INFINITY, -INFINITY};

  void Add(const Vec3& p) {
    for (int k = 0; k < 3; ++k) {
      low[k] = std::min(low[k], p[k]);
      high[k] = std::max(high[k], p[k]);
    }
  }
  void Add(const Box& box) {
    Add(box.low);
    Add(box.high);
  }
  // The squared distance of p to the box, 0 inside it.
  double Distance2(const Vec3& p) const {
    double sum = 0;
    for (int k = 0; k < 3; ++k) {
      const double d = std::max({low[k] - p[k], 0.0, p[k] - high[k]});
      sum += d * d;
    }
    return sum;
  }
};

// A tree of boxes over the faces: a node holds its faces' box, and either two nodes below it or
// the faces order[first .. first + count).
struct Node {
  Box box;
  std::uint32_t first = 0, count = 0;  // count 0: an inner node, children at first, first + 1
};

// The faces of the surface in a tree of boxes, for the nearest face to a place.
class FaceTree {
 public:
  explicit FaceTree(const Mesh& surface) : surface_(surface) {
    const std::size_t n = surface.faces.size();
    boxes_.resize(n);
    centres_.resize(n);
    for (std::size_t f = 0; f < n; ++f) {
      for (std::uint32_t v : surface.faces[f]) boxes_[f].Add(surface.points[v]);
      for (int k = 0; k < 3; ++k) centres_[f][k] = (boxes_[f].low[k] + boxes_[f].high[k]) / 2;
    }
    order_.resize(n);
    std::iota(order_.begin(), order_.end(), 0);
    nodes_.reserve(2 * n);
    nodes_.push_back({});
    Build(0, 0, static_cast<std::uint32_t>(n));
  }

  // The squared distance of p to face f.
  double FaceDistance2(const Vec3& p, std::uint32_t f) const {
    const Triangle& t = surface_.faces[f];
    return TriangleDistance2(p, surface_.points[t[0]], surface_.points[t[1]],
                             surface_.points[t[2]]);
  }

  // Lowers best (a squared distance) to that of the face nearest p, and sets nearest to it,
  // unless no face is nearer than floor: then it only shows that none is.
  void Nearest(const Vec3& p, double floor, double& best, std::uint32_t& nearest) const {
    std::uint32_t stack[64];
    int depth = 0;
    stack[depth++] = 0;
    while (depth > 0 && best > floor) {
      const Node& node = nodes_[stack[--depth]];
      if (node.box.Distance2(p) >= best) continue;
      if (node.count > 0) {
        for (std::uint32_t i = node.first; i < node.first + node.count; ++i) {
          const double d = FaceDistance2(p, order_[i]);
          if (d < best) {
            best = d;
            nearest = order_[i];
          }
        }
        continue;
      }
      // The nearer child is looked at first.
      const std::uint32_t a = node.first, b = node.first + 1;
      const bool aFirst = nodes_[a].box.Distance2(p) <= nodes_[b].box.Distance2(p);
      stack[depth++] = aFirst ? b : a;
      stack[depth++] = aFirst ? a : b;
    }
  }

 private:
  // A leaf holds at most this many faces.
  static constexpr std::uint32_t LeafFaces = 4;

  // Fills node at with the faces order_[first .. first + count), splitting them at the median
  // of their centres along the box's longest side.
  void Build(std::size_t at, std::uint32_t first, std::uint32_t count) {
    Box box;
    for (std::uint32_t i = first; i < first + count; ++i) box.Add(boxes_[order_[i]]);
    nodes_[at].box = box;
    if (count <= LeafFaces) {
      nodes_[at].first = first;
      nodes_[at].count = count;
      return;
    }
    int axis = 0;
    for (int k = 1; k < 3; ++k)
      if (box.high[k] - box.low[k] > box.high[axis] - box.low[axis]) axis = k;
    const std::uint32_t half = count / 2;
    std::nth_element(
        order_.begin() + first, order_.begin() + first + half, order_.begin() + first + count,
        [&](std::uint32_t f, std::uint32_t g) { return centres_[f][axis] < centres_[g][axis]; });
    const auto children = static_cast<std::uint32_t>(nodes_.size());
    nodes_.push_back({});
    nodes_.push_back({});
    nodes_[at].first = children;
    nodes_[at].count = 0;
    Build(children, first, half);
    Build(children + 1, first + half, count - half);
  }

  const Mesh& surface_;
  std::vector<Box> boxes_;
  std::vector<Vec3> centres_;
  std::vector<std::uint32_t> order_;
  std::vector<Node> nodes_;
};

}  // namespace

double FarthestFrom(const std::vector<Vec3>& points, const Mesh& surface) {
  if (points.empty()) return 0;
  if (surface.faces.empty()) return INFINITY;
  const FaceTree tree(surface);
  // The farthest point found so far; a point whose distance to some face is no larger cannot
  // be farther, and the face nearest the point before, usually near this one too, shows that
  // for most points at once.
  double farthest2 = 0;
  std::uint32_t nearest = 0;
  for (const Vec3& p : points) {
    double best = tree.FaceDistance2(p, nearest);
    if (best <= farthest2) continue;
    tree.Nearest(p, farthest2, best, nearest);
    farthest2 = std::max(farthest2, best);
  }
  return std::sqrt(farthest2);
}

}  // namespace tool
