#include "tools/shapes/solids.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <tuple>
#include <utility>

namespace shapes {
namespace {

const double Phi = std::numbers::phi;
const double Pi = std::numbers::pi;
const Vec Origin{0, 0, 0};

// The farthest point of a gallery solid from its centre: the largest whole radius that, with the
// rounding of the points and of the rotation, keeps every turn the viewers show off the frame's
// border (the checks prove it for each file).
constexpr double GalleryRadius = 106;

// Scales a solid about the origin so that its farthest point lies at radius.
void ScaleTo(Solid& solid, double radius) {
  double farthest = 0;
  for (Vec p : solid.points) farthest = std::max(farthest, Length(p));
  double s = radius / farthest;
  for (Vec& p : solid.points) p = s * p;
  for (Triangle& t : solid.faces) t.inside = s * t.inside;
}

// The twelve corners of an icosahedron with edge 2.
std::vector<Vec> IcosahedronPoints() {
  std::vector<Vec> points;
  for (double a : {-1.0, 1.0}) {
    for (double b : {-Phi, Phi}) {
      points.push_back({0, a, b});
      points.push_back({a, b, 0});
      points.push_back({b, 0, a});
    }
  }
  return points;
}

// The twenty faces of that icosahedron: the triples of corners two apart from each other.
std::vector<std::array<int, 3>> IcosahedronFaces(const std::vector<Vec>& points) {
  auto edge = [&](int i, int j) { return std::abs(Length(points[i] - points[j]) - 2) < 1e-9; };
  std::vector<std::array<int, 3>> faces;
  const int n = static_cast<int>(points.size());
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      for (int k = j + 1; k < n; ++k)
        if (edge(i, j) && edge(j, k) && edge(i, k)) faces.push_back({i, j, k});
  return faces;
}

// The points whose indices are given, ordered by angle around the axis through their centre.
std::vector<int> AroundAxis(const std::vector<Vec>& points, std::vector<int> ring, Vec axis) {
  Vec centre;
  for (int i : ring) centre = centre + (1.0 / ring.size()) * points[i];
  Vec e1 = Unit(points[ring[0]] - centre), e2 = Cross(axis, e1);
  auto angle = [&](int i) {
    Vec d = points[i] - centre;
    return std::atan2(Dot(d, e2), Dot(d, e1));
  };
  std::sort(ring.begin(), ring.end(), [&](int a, int b) { return angle(a) < angle(b); });
  return ring;
}

// Raises a pyramid on the polygon of the given corners (in order around it) whose sides are
// golden triangles, the points of a pentagram: legs phi times the base edge.
void AddSpike(Solid& solid, const std::vector<int>& ring) {
  Vec centre;
  for (int i : ring) centre = centre + (1.0 / ring.size()) * solid.points[i];
  double base = Length(solid.points[ring[0]] - solid.points[ring[1]]);
  double circum = Length(solid.points[ring[0]] - centre);
  double height = std::sqrt(Phi * Phi * base * base - circum * circum);
  int apex = solid.Add(centre + height * Unit(centre));
  for (std::size_t k = 0; k < ring.size(); ++k)
    solid.AddTriangle(apex, ring[k], ring[(k + 1) % ring.size()], Origin);
}

// The cube the demo shades smoothly: corners at plus and minus 50, two triangles a side.
Solid Cube() {
  Solid solid{"cube.xyz", "cube", true, {}, {}};
  for (double z : {-50.0, 50.0}) {
    solid.Add({-50, -50, z});
    solid.Add({50, -50, z});
    solid.Add({50, 50, z});
    solid.Add({-50, 50, z});
  }
  const int sides[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                           {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  for (const auto& s : sides) solid.AddQuad(s[0], s[1], s[2], s[3], Origin);
  return solid;
}

// A dodecahedron with a five-sided spike on every face: twelve pentagrams, each drawn as five
// coplanar points of the spikes, so that flat shading shows every pentagram in one shade.
Solid SmallStellatedDodecahedron(double radius) {
  Solid solid{"thing.xyz", "small stellated dodecahedron", false, {}, {}};
  for (double a : {-1.0, 1.0}) {
    for (double b : {-1.0, 1.0}) {
      for (double c : {-1.0, 1.0}) solid.Add({a, b, c});
      solid.Add({0, a * Phi, b / Phi});
      solid.Add({a * Phi, b / Phi, 0});
      solid.Add({a / Phi, 0, b * Phi});
    }
  }
  const std::vector<Vec> corners = solid.points;
  for (Vec axis : IcosahedronPoints()) {
    // The face under this axis: its five corners lie farthest along it, all at phi + 1.
    std::vector<int> ring;
    for (int i = 0; i < static_cast<int>(corners.size()); ++i)
      if (Dot(corners[i], axis) > 2.3) ring.push_back(i);
    AddSpike(solid, AroundAxis(corners, ring, Unit(axis)));
  }
  ScaleTo(solid, radius);
  return solid;
}

// An icosahedron with a three-sided spike on every face.
Solid GreatStellatedDodecahedron(double radius) {
  Solid solid{"star.xyz", "great stellated dodecahedron", false, IcosahedronPoints(), {}};
  for (const auto& f : IcosahedronFaces(solid.points)) {
    Vec normal = Unit(solid.points[f[0]] + solid.points[f[1]] + solid.points[f[2]]);
    AddSpike(solid, AroundAxis(solid.points, {f[0], f[1], f[2]}, normal));
  }
  ScaleTo(solid, radius);
  return solid;
}

// A geodesic sphere: every icosahedron face cut into frequency^2 triangles, pushed outwards.
Solid Sphere(double radius, int frequency) {
  Solid solid{"sphere.xyz", "geodesic sphere", true, {}, {}};
  const std::vector<Vec> ico = IcosahedronPoints();
  std::map<std::tuple<long, long, long>, int> known;
  auto point = [&](Vec p) {
    p = radius * Unit(p);
    auto key =
        std::make_tuple(std::lround(p.x * 1e6), std::lround(p.y * 1e6), std::lround(p.z * 1e6));
    auto [it, added] = known.try_emplace(key, 0);
    if (added) it->second = solid.Add(p);
    return it->second;
  };
  for (const auto& f : IcosahedronFaces(ico)) {
    Vec a = ico[f[0]], u = (1.0 / frequency) * (ico[f[1]] - a),
        v = (1.0 / frequency) * (ico[f[2]] - a);
    auto at = [&](int i, int j) { return point(a + double(i) * u + double(j) * v); };
    // Corners are numbered first to last: the order in which a compiler evaluates the
    // arguments of a call is its own choice, and the files must not depend on it.
    for (int i = 0; i < frequency; ++i) {
      for (int j = 0; i + j < frequency; ++j) {
        const int p = at(i, j), q = at(i + 1, j), r = at(i, j + 1);
        solid.AddTriangle(p, q, r, Origin);
        if (i + j + 1 < frequency) {
          const int s = at(i + 1, j + 1);
          solid.AddTriangle(q, s, r, Origin);
        }
      }
    }
  }
  return solid;
}

// A ring torus around the z axis: rings of the tube at majorSteps angles, minorSteps points each.
Solid Torus(double major, double minor, int majorSteps, int minorSteps) {
  Solid solid{"torus.xyz", "torus", false, {}, {}};
  for (int i = 0; i < majorSteps; ++i) {
    double theta = 2 * Pi * i / majorSteps;
    for (int j = 0; j < minorSteps; ++j) {
      double phi = 2 * Pi * j / minorSteps;
      double r = major + minor * std::cos(phi);
      solid.Add({r * std::cos(theta), r * std::sin(theta), minor * std::sin(phi)});
    }
  }
  auto at = [&](int i, int j) { return (i % majorSteps) * minorSteps + j % minorSteps; };
  for (int i = 0; i < majorSteps; ++i) {
    double theta = 2 * Pi * (i + 0.5) / majorSteps;
    Vec core{major * std::cos(theta), major * std::sin(theta), 0};
    for (int j = 0; j < minorSteps; ++j)
      solid.AddQuad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1), core);
  }
  return solid;
}

// A trefoil knot drawn as a tube, its rings carried along the curve without twisting.
Solid Knot(double scale, double tube, int steps, int sides) {
  Solid solid{"knot.xyz", "trefoil knot", false, {}, {}};
  auto curve = [&](double t) {
    return scale * Vec{std::sin(t) + 2 * std::sin(2 * t), std::cos(t) - 2 * std::cos(2 * t),
                       -std::sin(3 * t)};
  };
  auto tangent = [&](double t) {
    return Unit({std::cos(t) + 4 * std::cos(2 * t), -std::sin(t) + 4 * std::sin(2 * t),
                 -3 * std::cos(3 * t)});
  };
  std::vector<Vec> centre(steps), along(steps), across(steps);
  for (int i = 0; i < steps; ++i) {
    centre[i] = curve(2 * Pi * i / steps);
    along[i] = tangent(2 * Pi * i / steps);
  }
  across[0] = Unit(Cross(along[0], {0, 0, 1}));
  for (int i = 1; i <= steps; ++i) {
    Vec t = along[i % steps], n = across[i - 1];
    n = Unit(n - Dot(n, t) * t);
    if (i < steps)
      across[i] = n;
    else
      across.push_back(n);  // the first frame carried once around
  }
  // Spread the turn that the frame gathers around the loop evenly over the rings.
  Vec last = across[steps];
  across.pop_back();
  double twist = std::atan2(Dot(Cross(across[0], last), along[0]), Dot(across[0], last));
  for (int i = 0; i < steps; ++i) {
    Vec n = across[i], b = Cross(along[i], n);
    double turn = -twist * i / steps;
    for (int j = 0; j < sides; ++j) {
      double phi = 2 * Pi * j / sides + turn;
      solid.Add(centre[i] + tube * (std::cos(phi) * n + std::sin(phi) * b));
    }
  }
  auto at = [&](int i, int j) { return (i % steps) * sides + j % sides; };
  for (int i = 0; i < steps; ++i) {
    Vec core = 0.5 * (centre[i] + centre[(i + 1) % steps]);
    for (int j = 0; j < sides; ++j)
      solid.AddQuad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1), core);
  }
  return solid;
}

// A round brilliant of eight-fold symmetry: a table, star facets, bezel kites and upper girdle
// facets above the girdle; lower girdle facets and pavilion kites below it down to the culet.
// The kites are folded a little along their long diagonal so that rounding keeps it convex.
Solid Gem(double girdle) {
  Solid solid{"gem.xyz", "brilliant", true, {}, {}};
  const double top = 0.56 * girdle, seam = top - 0.32 * girdle, culetY = seam - 0.86 * girdle;
  const double tableRadius = 0.56 * girdle, fold = 2, half = std::cos(Pi / 8);
  const Vec inside{0, (top + culetY) / 2, 0};
  auto ring = [&](int count, double radius, double y, double offset) {
    int first = static_cast<int>(solid.points.size());
    for (int k = 0; k < count; ++k) {
      double a = 2 * Pi * (k + offset) / count;
      solid.Add({radius * std::cos(a), y, radius * std::sin(a)});
    }
    return first;
  };
  // A point between two kites lies, at its angle off their middles, in the plane of both.
  const double crownRadius = 0.82 * girdle, pavilionRadius = 0.5 * girdle;
  const double crownY =
      top - (crownRadius * half - tableRadius) / (girdle - tableRadius) * (top - seam) - fold;
  const double pavilionY = culetY + pavilionRadius * half / girdle * (seam - culetY) + fold;
  int tableCentre = solid.Add({0, top, 0});
  int table = ring(8, tableRadius, top, 0);
  int crown = ring(8, crownRadius, crownY, 0.5);
  int belt = ring(16, girdle, seam, 0);
  int pavilion = ring(8, pavilionRadius, pavilionY, 0.5);
  int culet = solid.Add({0, culetY, 0});
  auto t = [&](int k) { return table + (k + 8) % 8; };
  auto c = [&](int k) { return crown + (k + 8) % 8; };
  auto g = [&](int m) { return belt + (m + 16) % 16; };
  auto p = [&](int k) { return pavilion + (k + 8) % 8; };
  for (int k = 0; k < 8; ++k) {
    solid.AddTriangle(tableCentre, t(k), t(k + 1), inside);
    solid.AddTriangle(t(k), t(k + 1), c(k), inside);                // star
    solid.AddQuad(t(k + 1), c(k), g(2 * k + 2), c(k + 1), inside);  // bezel kite
    solid.AddTriangle(c(k), g(2 * k), g(2 * k + 1), inside);        // upper girdle
    solid.AddTriangle(c(k), g(2 * k + 1), g(2 * k + 2), inside);    // upper girdle
    solid.AddTriangle(g(2 * k), g(2 * k + 1), p(k), inside);        // lower girdle
    solid.AddTriangle(g(2 * k + 1), g(2 * k + 2), p(k), inside);    // lower girdle
    solid.AddQuad(g(2 * k + 2), p(k), culet, p(k + 1), inside);     // pavilion kite
  }
  return solid;
}

}  // namespace

std::vector<Solid> AllSolids() {
  // The gallery's solids reach as far as the viewers' frame allows in every rotation; the demo's
  // two keep the sizes its placements were chosen for.
  std::vector<Solid> gallery = {Sphere(1, 5), Torus(80, 36, 24, 12), Knot(36, 16, 66, 6), Gem(118),
                                GreatStellatedDodecahedron(1)};
  std::vector<Solid> solids = {Cube(), SmallStellatedDodecahedron(125)};
  for (Solid& solid : gallery) {
    ScaleTo(solid, GalleryRadius);
    solids.push_back(std::move(solid));
  }
  return solids;
}

}  // namespace shapes
