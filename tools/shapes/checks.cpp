#include "tools/shapes/checks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>

#include "facts/facts.h"
#include "flavour/flavours.h"
#include "geometry/angles.h"
#include "geometry/transform.h"
#include "object/object.h"
#include "runtime/caught_stop.h"
#include "tools/mesh_check/mesh_check.h"

namespace shapes {
namespace {

// The smaller record, of facetor_demo and facetor, which every file of data/ must fit.
constexpr int MaxPoints = MaxPointsOf("facetor");
constexpr double MaxRadius = 150;  // keeps every point far from the eye plane
constexpr long Int16Max = INT16_MAX, Int16Min = INT16_MIN;

using Int = std::int64_t;

struct IVec {
  Int x, y, z;
};

// Point index (1-based) of the file, in 64-bit integers.
IVec At(const ObjectData& data, int index) {
  const Point& p = data.points[index - 1];
  return {p[0], p[1], p[2]};
}
// Exact integer vector arithmetic, wide enough for every product of 16-bit values.
IVec Minus(IVec a, IVec b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
IVec CrossI(IVec a, IVec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Int DotI(IVec a, IVec b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Euclidean length of an integer vector.
double LengthI(IVec a) {
  return std::sqrt(static_cast<double>(DotI(a, a)));
}
// An integer vector as a real one.
Vec ToVec(IVec a) {
  return {static_cast<double>(a.x), static_cast<double>(a.y), static_cast<double>(a.z)};
}

// Whether a value fits a signed 16-bit integer.
bool Fits16(Int v) {
  return v >= Int16Min && v <= Int16Max;
}

// The largest magnitude among the 16-bit values of the face normal computation, or -1 when
// one of them leaves the range: the edges from corner 1, each product and each difference.
Int NormalWorst(IVec p1, IVec p2, IVec p3) {
  IVec a = Minus(p2, p1), b = Minus(p3, p1);
  IVec products[] = {{a.y * b.z, a.z * b.x, a.x * b.y}, {a.z * b.y, a.x * b.z, a.y * b.x}};
  IVec cross = Minus(products[0], products[1]);
  const IVec values[] = {a, b, products[0], products[1], cross};
  Int worst = 0;
  for (const IVec& v : values) {
    for (Int c : {v.x, v.y, v.z}) {
      if (!Fits16(c)) return -1;
      worst = std::max(worst, std::abs(c));
    }
  }
  return worst;
}

// The product of the model lengths of the two edges that meet at corner 2, which the
// back-face test multiplies on the screen.
double CornerProduct(IVec p1, IVec p2, IVec p3) {
  return LengthI(Minus(p1, p2)) * LengthI(Minus(p3, p2));
}

// The largest distance of a point from the model origin, about which the object turns.
double Radius(const ObjectData& data) {
  double radius = 0;
  for (int i = 1; i <= static_cast<int>(data.points.size()); ++i)
    radius = std::max(radius, LengthI(At(data, i)));
  return radius;
}

// A bound on how much the projection stretches any segment within the ball of this radius
// about the placement: the largest norm of its Jacobian 256/d * sqrt(1 + (x*x + y*y)/(d*d)),
// taken over slices of the ball in z. Infinite when the ball reaches the eye plane.
double Stretch(const Placement& at, double radius) {
  constexpr int Slices = 4096;
  const double offAxis = std::hypot(at.x, at.y);
  double worst = 0;
  for (int k = 0; k < Slices; ++k) {
    double zLo = -radius + 2 * radius * k / Slices, zHi = -radius + 2 * radius * (k + 1) / Slices;
    double d = EyeDistance + at.z + zLo;
    if (d <= 0) return std::numeric_limits<double>::infinity();
    double zNear = (zLo <= 0 && zHi >= 0) ? 0 : std::min(std::abs(zLo), std::abs(zHi));
    double rho = offAxis + std::sqrt(std::max(0.0, radius * radius - zNear * zNear));
    worst = std::max(worst, FocalLength / d * std::sqrt(1 + rho * rho / (d * d)));
  }
  return worst;
}

// Whether a file is one of the gallery's, which the viewers show, rather than one of the demo's.
bool InGallery(const ObjectData& data) {
  return std::none_of(std::begin(DemoObjects), std::end(DemoObjects),
                      [&](const ShownObject& shown) { return data.file == shown.file; });
}

// Whether every point within reach of the viewers' object centre, turned any way, projects off
// the frame's outer rows and columns. Seen from the eye, such points lie within the cone that
// touches the ball, so no projected coordinate lies farther from the screen centre than
// FocalLength * reach / sqrt(EyeDistance^2 - reach^2) before it is rounded; the fills paint no
// row or column beyond their corners'.
bool StaysInFrame(double reach) {
  const double d2 = double{EyeDistance} * EyeDistance - reach * reach;
  if (d2 <= 0) return false;
  const double offset = FocalLength * reach / std::sqrt(d2);
  // Rounded, the offset must leave row 0 and the last row, column 0 and the last column dark.
  const int rows = std::min(ScreenCentreY - 1, platform::FrameHeight - 2 - ScreenCentreY);
  const int columns = std::min(ScreenCentreX - 1, platform::FrameWidth - 2 - ScreenCentreX);
  return offset < std::min(rows, columns) + 0.5;
}

// The extreme back-face values found by running the engine's projection at sampled angles.
struct Sampled {
  Int difference = 0, product = 0, depthSum = 0;
};

// Rotates and projects the object with the engine's own steps at every step-th angle on each
// axis, and records the largest magnitudes the classification of its faces meets; nothing when
// the engine stops.
std::optional<Sampled> Sample(const ObjectData& data, const Placement& at, int step) {
  static const bool tablesBuilt = (BuildAngleTables(), true);
  (void)tablesBuilt;
  eyeOffset = {0, 0, EyeDistance};
  auto object = std::make_unique<Object3D>();
  object->pointCount = static_cast<std::int16_t>(data.points.size());
  for (std::size_t i = 0; i < data.points.size(); ++i) {
    const Point& p = data.points[i];
    object->points[static_cast<int>(i + 1)] = {static_cast<std::int16_t>(p[0]),
                                               static_cast<std::int16_t>(p[1]),
                                               static_cast<std::int16_t>(p[2])};
  }
  object->position = {static_cast<std::int16_t>(at.x), static_cast<std::int16_t>(at.y),
                      static_cast<std::int16_t>(at.z)};
  Sampled worst;
  for (int ax = 0; ax <= 360; ax += step) {
    for (int ay = 0; ay <= 360; ay += step) {
      for (int az = 0; az <= 360; az += step) {
        object->angle = {static_cast<std::int16_t>(ax), static_cast<std::int16_t>(ay),
                         static_cast<std::int16_t>(az)};
        if (StopOf([&] {
              TransformObject(*object);
              ProjectObject(*object);
            }).code != -1)
          return std::nullopt;
        for (const auto& f : data.faces) {
          const ScreenPoint p1 = object->screen[f[0]], p2 = object->screen[f[1]],
                            p3 = object->screen[f[2]];
          const Int a = p1.y - p2.y, b = p3.x - p2.x, c = p1.x - p2.x, d = p3.y - p2.y;
          worst.difference =
              std::max({worst.difference, std::abs(a), std::abs(b), std::abs(c), std::abs(d)});
          worst.product =
              std::max({worst.product, std::abs(a * b), std::abs(c * d), std::abs(a * b - c * d)});
          worst.depthSum =
              std::max(worst.depthSum, std::abs(Int{object->rotated[f[0]].z} +
                                                object->rotated[f[1]].z + object->rotated[f[2]].z));
        }
      }
    }
  }
  return worst;
}

// Checks the mesh itself: counts, indices, closure, winding and outward normals.
void CheckShape(const ObjectData& data, Report& report) {
  auto fail = [&](const std::string& what) { report.errors.push_back(data.file + ": " + what); };
  const int n = static_cast<int>(data.points.size());
  if (n < 4 || n > MaxPoints) fail("point count " + std::to_string(n));
  if (data.faces.size() < 4 || data.faces.size() > MaxFaces)
    fail("face count " + std::to_string(data.faces.size()));

  std::vector<mesh_check::Face> whole;  // the faces that name three different points
  for (std::size_t f = 0; f < data.faces.size(); ++f) {
    const auto& v = data.faces[f];
    const std::string face = "face " + std::to_string(f + 1);
    bool valid = true;
    for (int k : v) valid = valid && k >= 1 && k <= n;
    if (!valid || v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) {
      fail(face + " names a missing or repeated point");
      continue;
    }
    whole.push_back({v[0], v[1], v[2]});
    IVec p1 = At(data, v[0]), p2 = At(data, v[1]), p3 = At(data, v[2]);
    IVec normal = CrossI(Minus(p2, p1), Minus(p3, p1));
    if (DotI(normal, normal) == 0) fail(face + " has no area");
    Vec centroid = (1.0 / 3) * (ToVec(p1) + ToVec(p2) + ToVec(p3));
    if (Dot(ToVec(normal), centroid - data.inside[f]) <= 0) fail(face + " faces inwards");
    if (data.convex) {
      for (int i = 1; i <= n; ++i) {
        if (DotI(normal, Minus(At(data, i), p1)) > 0) {
          fail(face + " has point " + std::to_string(i) + " in front of it");
          break;
        }
      }
    }
  }
  std::vector<mesh_check::Point> points;
  for (const Point& p : data.points) points.push_back({p[0], p[1], p[2]});
  const mesh_check::Closure closure = mesh_check::CheckClosure(points, whole);
  for (std::int32_t unused : closure.unusedPoints)
    fail("point " + std::to_string(unused) + " is in no face");
  for (const mesh_check::EdgeFault& fault : closure.faults) {
    fail("edge " + std::to_string(fault.from) + "-" + std::to_string(fault.to) +
         " is not matched by one reverse edge");
  }
  if (closure.volume6 <= 0) fail("encloses no positive volume");
}

// Checks the engine's 16-bit limits for the face normals and for every placement.
void CheckLimits(const ObjectData& data, int sampleStep, Report& report) {
  auto fail = [&](const std::string& what) { report.errors.push_back(data.file + ": " + what); };
  const double radius = Radius(data);
  if (radius > MaxRadius) fail("radius " + std::to_string(radius) + " is too large");

  Int normalWorst = 0;
  double longestEdge = 0;
  for (std::size_t f = 0; f < data.faces.size(); ++f) {
    const auto& v = data.faces[f];
    IVec p1 = At(data, v[0]), p2 = At(data, v[1]), p3 = At(data, v[2]);
    Int worst = NormalWorst(p1, p2, p3);
    if (worst < 0) fail("face " + std::to_string(f + 1) + " overflows its normal");
    normalWorst = std::max(normalWorst, worst);
    longestEdge = std::max(
        {longestEdge, LengthI(Minus(p2, p1)), LengthI(Minus(p3, p2)), LengthI(Minus(p1, p3))});
  }

  std::ostringstream note;
  note << data.file << ": " << data.points.size() << " points, " << data.faces.size()
       << " faces, radius " << radius << ", longest edge " << longestEdge << ", normal sums up to "
       << normalWorst;
  report.notes.push_back(note.str());

  // Rotated points lie within this distance of the placement: the rotation keeps lengths up
  // to the rounding of its coefficients, and each coordinate is then rounded once.
  const double reach = radius * (1 + 1e-9) + std::sqrt(3.0) / 2;
  if (InGallery(data) && !StaysInFrame(reach))
    fail("radius " + std::to_string(radius) + " reaches the frame's border in some rotation");
  for (const Placement& at : placements) {
    double stretch = Stretch(at, reach);
    double nearest = EyeDistance + at.z - reach;
    if (nearest < 100) fail(std::string("comes near the eye at the ") + at.name + " place");
    if (3 * (std::abs(at.z) + reach) > Int16Max) fail(std::string("depth sum ") + at.name);
    double screenReach = std::max(ScreenCentreX, ScreenCentreY) +
                         FocalLength * (std::hypot(at.x, at.y) + reach) / nearest;
    if (screenReach > Int16Max) fail(std::string("screen range ") + at.name);
    // Screen corners differ by at most the stretched edge, with the rounding of both rotated
    // points and of both screen points; |A*B|, |C*D| and |A*B - C*D| are all at most the
    // product of the two edges that meet at corner 2.
    auto onScreen = [&](double edge) {
      return stretch * (edge * (1 + 1e-9) + std::sqrt(3.0)) + std::sqrt(2.0);
    };
    double boundWorst = 0;
    for (std::size_t f = 0; f < data.faces.size(); ++f) {
      const auto& v = data.faces[f];
      IVec p1 = At(data, v[0]), p2 = At(data, v[1]), p3 = At(data, v[2]);
      double bound = onScreen(LengthI(Minus(p1, p2))) * onScreen(LengthI(Minus(p3, p2)));
      boundWorst = std::max(boundWorst, bound);
      if (bound > Int16Max) {
        fail("face " + std::to_string(f + 1) + " may overflow the back-face test at the " +
             at.name + " place");
      }
    }
    std::ostringstream line;
    line << "  " << at.name << ": nearest eye distance " << nearest << ", stretch " << stretch
         << ", back-face products bounded by " << static_cast<long>(boundWorst);
    if (sampleStep > 0) {
      const std::optional<Sampled> found = Sample(data, at, sampleStep);
      if (!found) {
        fail(std::string("the engine stops at a sampled angle at the ") + at.name + " place");
        report.notes.push_back(line.str());
        continue;
      }
      const Sampled& sampled = *found;
      if (sampled.product > Int16Max || sampled.depthSum > Int16Max)
        fail(std::string("sampled rotation overflows at the ") + at.name + " place");
      line << " (sampled every " << sampleStep << " degrees: differences " << sampled.difference
           << ", products " << sampled.product << ", depth sums " << sampled.depthSum << ")";
    }
    report.notes.push_back(line.str());
  }
}

}  // namespace

void OrderCorners(ObjectData& data) {
  const int n = static_cast<int>(data.points.size());
  for (auto& face : data.faces) {
    if (std::any_of(face.begin(), face.end(), [n](int k) { return k < 1 || k > n; })) continue;
    std::array<int, 3> best = face;
    double bestProduct = std::numeric_limits<double>::infinity();
    for (int r = 0; r < 3; ++r) {
      std::array<int, 3> turned = {face[r], face[(r + 1) % 3], face[(r + 2) % 3]};
      IVec p1 = At(data, turned[0]), p2 = At(data, turned[1]), p3 = At(data, turned[2]);
      double product = CornerProduct(p1, p2, p3);
      if (NormalWorst(p1, p2, p3) >= 0 && product < bestProduct - 1e-9) {
        best = turned;
        bestProduct = product;
      }
    }
    face = best;
  }
}

Report Check(const ObjectData& data, int sampleStep) {
  Report report;
  CheckShape(data, report);
  if (report.errors.empty()) CheckLimits(data, sampleStep, report);
  return report;
}

}  // namespace shapes
