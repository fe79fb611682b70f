#include "tools/facetor_tool/fit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "tools/facetor_tool/bounds.h"
#include "tools/facetor_tool/enclosing_ball.h"
#include "tools/facetor_tool/engine_facts.h"

namespace tool {

namespace {

// The distance of two grid points.
double Distance(const std::array<int, 3>& a, const std::array<int, 3>& b) {
  const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A grid point in the width of the limit checks.
Point3 Wide(const std::array<int, 3>& p) {
  return {p[0], p[1], p[2]};
}

// The stretch of the projection at every place the programs put an object, for a radius.
std::vector<double> Stretches(double radius) {
  std::vector<double> stretches;
  for (const Showing& showing : Showings)
    stretches.push_back(ProjectionStretch(showing.position, RotatedReach(radius)));
  return stretches;
}

// The worst back-face bound of a face with these corners, over every place.
double FaceBound(const IntMesh& mesh, const Triangle& t, const std::vector<double>& stretches) {
  const double e1 = Distance(mesh.points[t[0]], mesh.points[t[1]]);
  const double e2 = Distance(mesh.points[t[2]], mesh.points[t[1]]);
  double worst = 0;
  for (double stretch : stretches) worst = std::max(worst, BackFaceBound(e1, e2, stretch));
  return worst;
}

// Turns the corners of a face, keeping its winding, so that its normal fits 16 bits and its
// back-face bound is smallest; false when no turn fits. With keep, the written order stays
// whenever it fits.
bool OrderCorners(const IntMesh& mesh, Triangle& face, const std::vector<double>& stretches,
                  bool keep) {
  std::optional<Triangle> best;
  double bestBound = std::numeric_limits<double>::infinity();
  for (int r = 0; r < 3; ++r) {
    const Triangle turned{face[r], face[(r + 1) % 3], face[(r + 2) % 3]};
    const NormalCheck normal = CheckNormal(
        Wide(mesh.points[turned[0]]), Wide(mesh.points[turned[1]]), Wide(mesh.points[turned[2]]));
    if (!normal.fits) continue;
    const double bound = FaceBound(mesh, turned, stretches);
    if (keep && r == 0 && bound <= INT16_MAX) return true;
    if (bound < bestBound) {
      best = turned;
      bestBound = bound;
    }
  }
  if (best) face = *best;
  return best && bestBound <= INT16_MAX;
}

// The mesh at one scale on the integer grid: welded again, without the faces the grid
// flattens; with the faces that no corner order keeps within the limits.
struct Placed {
  IntMesh mesh;
  std::size_t collapsed = 0;
  double radius = 0;
  std::vector<std::size_t> failing;  // source faces that break a limit
  std::vector<std::size_t> source;   // the source face of each placed face
};

// Puts the mesh on the grid at this scale about the centre; with keep, faces keep their
// written corner order where it fits.
Placed Place(const Mesh& mesh, const Vec3& centre, double scale, bool keep = false) {
  Placed placed;
  std::map<std::array<int, 3>, std::uint32_t> grid;
  std::vector<std::uint32_t> number(mesh.points.size());
  for (std::size_t i = 0; i < mesh.points.size(); ++i) {
    std::array<int, 3> p{};
    for (int k = 0; k < 3; ++k)
      p[k] = static_cast<int>(std::lround((mesh.points[i][k] - centre[k]) * scale));
    auto [at, fresh] = grid.try_emplace(p, static_cast<std::uint32_t>(placed.mesh.points.size()));
    if (fresh) placed.mesh.points.push_back(p);
    number[i] = at->second;
  }
  for (const auto& p : placed.mesh.points)
    placed.radius = std::max(placed.radius, Distance(p, {0, 0, 0}));
  const std::vector<double> stretches = Stretches(placed.radius);
  std::set<Triangle> seen;  // faces turned to start at their smallest point
  for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
    Triangle t{number[mesh.faces[f][0]], number[mesh.faces[f][1]], number[mesh.faces[f][2]]};
    const Point3 a = Wide(placed.mesh.points[t[0]]), b = Wide(placed.mesh.points[t[1]]),
                 c = Wide(placed.mesh.points[t[2]]);
    const Point3 u{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const bool flat = u[1] * v[2] - u[2] * v[1] == 0 && u[2] * v[0] - u[0] * v[2] == 0 &&
                      u[0] * v[1] - u[1] * v[0] == 0;
    Triangle turned = t;
    std::rotate(turned.begin(), std::min_element(turned.begin(), turned.end()), turned.end());
    if (flat || !seen.insert(turned).second) {
      ++placed.collapsed;
      continue;
    }
    if (!OrderCorners(placed.mesh, t, stretches, keep)) placed.failing.push_back(f);
    placed.mesh.faces.push_back(t);
    placed.source.push_back(f);
  }
  // Points that only flattened faces used go.
  Mesh shape;
  for (const auto& p : placed.mesh.points)
    shape.points.push_back({double(p[0]), double(p[1]), double(p[2])});
  shape.faces = placed.mesh.faces;
  DropUnusedPoints(shape);
  placed.mesh.points.clear();
  for (const Vec3& p : shape.points)
    placed.mesh.points.push_back(
        {static_cast<int>(p[0]), static_cast<int>(p[1]), static_cast<int>(p[2])});
  placed.mesh.faces = shape.faces;
  return placed;
}

// The largest model radius about the centre.
double RadiusAbout(const Mesh& mesh, const Vec3& centre) {
  double radius = 0;
  for (const Vec3& p : mesh.points) {
    const double dx = p[0] - centre[0], dy = p[1] - centre[1], dz = p[2] - centre[2];
    radius = std::max(radius, std::sqrt(dx * dx + dy * dy + dz * dz));
  }
  return radius;
}

// The largest scale up to top at which every face keeps within the limits, by bisection.
double LargestScale(const Mesh& mesh, const Vec3& centre, double top) {
  if (Place(mesh, centre, top).failing.empty()) return top;
  double lo = 0, hi = top;
  for (int i = 0; i < 40; ++i) {
    const double mid = (lo + hi) / 2;
    (Place(mesh, centre, mid).failing.empty() ? lo : hi) = mid;
  }
  return lo;
}

}  // namespace

double ScreenFillingRadius() {
  // A ball of radius r at the eye distance D looks r * F / sqrt(D*D - r*r) pixels wide from
  // its middle; it must stay within half the screen's height.
  const double half = ScreenCentreY - 1.0, d = EyeDistance, f = FocalLength;
  return half * d / std::sqrt(f * f + half * half);
}

namespace {

// Winds every part of the placed mesh consistently again and turns its closed parts outward:
// the grid welds points, which can join parts or close an open one. Open parts keep the winding
// most of their faces have.
void OrientOnGrid(Fit& fit, bool keep) {
  Mesh shape;
  for (const auto& p : fit.mesh.points)
    shape.points.push_back({double(p[0]), double(p[1]), double(p[2])});
  shape.faces = fit.mesh.faces;
  if (Orient(shape, true).turned == 0) return;
  // A reversed face has the same edges, so some turn of it keeps the same limits.
  const std::vector<double> stretches = Stretches(fit.radius);
  for (std::size_t f = 0; f < shape.faces.size(); ++f) {
    if (shape.faces[f] == fit.mesh.faces[f]) continue;
    fit.mesh.faces[f] = shape.faces[f];
    if (!OrderCorners(fit.mesh, fit.mesh.faces[f], stretches, keep)) fit.withinLimits = false;
  }
}

// Adds the back sides the goal asks for to a placed mesh, when they fit its limits: for the
// faces whose source faces were chosen, so that a face the grid flattens opens nothing.
void AddBackSidesTo(Fit& fit, const Mesh& mesh, const Placed& placed, const FitGoal& goal) {
  const std::vector<bool> chosen = BackSided(mesh.faces, goal.sides);
  std::vector<bool> wanted(fit.mesh.faces.size());
  for (std::size_t f = 0; f < wanted.size(); ++f) wanted[f] = chosen[placed.source[f]];
  Mesh shape;
  shape.points.resize(fit.mesh.points.size());
  shape.faces = fit.mesh.faces;
  const std::vector<bool> doubled = PlacedBackSides(shape.faces, wanted, goal.sides);
  const SidedCounts counts = CountSided(shape, doubled);
  if (counts.doubledFaces == 0) return;
  if (counts.faces > goal.maxFacesOut || counts.points > goal.maxPointsOut) {
    fit.backSidesLeftOut = true;
    return;
  }
  fit.mesh.faces = shape.faces;
  const std::size_t first = fit.mesh.faces.size();
  fit.backSides = AddBackSides(fit.mesh.points, fit.mesh.faces, doubled);
  // The reversed faces have the same edges, so some turn of each keeps the same limits.
  const std::vector<double> stretches = Stretches(fit.radius);
  for (std::size_t f = first; f < fit.mesh.faces.size(); ++f)
    if (!OrderCorners(fit.mesh, fit.mesh.faces[f], stretches, goal.keep)) fit.withinLimits = false;
}

}  // namespace

Fit FitMesh(Mesh mesh, const FitGoal& goal) {
  Fit fit;
  if (goal.keep) {
    Placed placed = Place(mesh, {0, 0, 0}, 1, true);
    fit.scale = 1;
    fit.withinLimits = placed.failing.empty();
    fit.mesh = placed.mesh;
    fit.collapsed = placed.collapsed;
    fit.radius = placed.radius;
    OrientOnGrid(fit, true);
    AddBackSidesTo(fit, mesh, placed, goal);
    return fit;
  }
  fit.centre = EnclosingCentre(mesh.points);
  const double radius = std::max(RadiusAbout(mesh, fit.centre), 1e-12);
  // The radius goal leaves room for the rounding of the points to the grid.
  const double top = goal.shrink * (goal.radius - 0.5) / radius;

  // Split the longest edge of every face that holds the scale down, while the limits allow.
  for (int round = 0; round < 64; ++round) {
    Placed placed = Place(mesh, fit.centre, top);
    if (placed.failing.empty()) break;
    bool split = false;
    for (std::size_t f : placed.failing) {
      if (f >= mesh.faces.size()) continue;
      const Triangle t = mesh.faces[f];
      int longest = 0;
      double length = -1;
      for (int k = 0; k < 3; ++k) {
        const Vec3& a = mesh.points[t[k]];
        const Vec3& b = mesh.points[t[(k + 1) % 3]];
        const double l = std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
        if (l > length) {
          length = l;
          longest = k;
        }
      }
      const std::uint32_t u = t[longest], v = t[(longest + 1) % 3];
      std::size_t sharing = 0;
      for (const Triangle& face : mesh.faces)
        for (int k = 0; k < 3; ++k)
          sharing +=
              (face[k] == u && face[(k + 1) % 3] == v) || (face[k] == v && face[(k + 1) % 3] == u);
      if (mesh.faces.size() + sharing > goal.maxFaces || UsedPointCount(mesh) + 1 > goal.maxPoints)
        continue;
      SplitEdge(mesh, u, v);
      ++fit.splits;
      split = true;
    }
    if (!split) break;
  }

  fit.scale = LargestScale(mesh, fit.centre, top);
  fit.faceLimited = fit.scale < top;
  Placed placed = Place(mesh, fit.centre, fit.scale);
  fit.mesh = placed.mesh;
  fit.collapsed = placed.collapsed;
  fit.radius = placed.radius;
  OrientOnGrid(fit, false);
  AddBackSidesTo(fit, mesh, placed, goal);
  return fit;
}

}  // namespace tool
