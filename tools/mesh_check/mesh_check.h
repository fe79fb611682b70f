// The check that a mesh is a closed solid wound clockwise seen from outside, shared by the data
// test, the generator of data/ and facetor_tool: every directed edge run once, and once the
// other way, and a positive enclosed volume.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace mesh_check {

// A point of the mesh, and a face as the numbers (from 1) of its three corners.
using Point = std::array<std::int64_t, 3>;
using Face = std::array<std::int32_t, 3>;

// The cross product of the edges from p1 to p2 and from p1 to p3, exactly: the face normal's
// direction, (0, 0, 0) for a face without area.
constexpr Point Normal(const Point& p1, const Point& p2, const Point& p3) {
  const Point a{p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
  const Point b{p3[0] - p1[0], p3[1] - p1[1], p3[2] - p1[2]};
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The dot product, exactly.
constexpr std::int64_t Dot(const Point& a, const Point& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Six times the signed volume of the cone from (0, 0, 0) to the face p1 p2 p3, exactly: a closed
// mesh's terms add up to six times the volume it encloses. Below 2^48 in magnitude for 16-bit
// coordinates.
constexpr std::int64_t Volume6Term(const Point& p1, const Point& p2, const Point& p3) {
  return p1[0] * (p2[1] * p3[2] - p2[2] * p3[1]) + p1[1] * (p2[2] * p3[0] - p2[0] * p3[2]) +
         p1[2] * (p2[0] * p3[1] - p2[1] * p3[0]);
}

// Six times an enclosed volume, exactly, for any number of faces, as high × 2^48 + low with low
// in 0..2^48 - 1: each face adds a term below 2^48 in magnitude, so neither half overflows, and no
// 128-bit integer type is needed (armhf and i686 have none).
struct Volume6 {
  static constexpr int LowBits = 48;
  std::int64_t high = 0;
  std::int64_t low = 0;

  constexpr Volume6() = default;
  constexpr Volume6(std::int64_t value) { Add(value); }  // NOLINT: compared with integers

  // Adds a term of magnitude below 2^62.
  constexpr void Add(std::int64_t term) {
    low += term;
    high += low >> LowBits;  // an arithmetic shift: the floor of the quotient by 2^48
    low &= (std::int64_t{1} << LowBits) - 1;
  }

  constexpr Volume6 operator-() const {
    Volume6 negated(-low);
    negated.high -= high;
    return negated;
  }

  // The halves compare high first, which is the order of the values.
  friend constexpr auto operator<=>(const Volume6&, const Volume6&) = default;
};

// One edge of a face that breaks the closure: run the same way as an earlier face, or run by no
// face the other way.
struct EdgeFault {
  std::size_t face;                      // index into the faces
  std::int32_t from, to;                 // the edge, as the face runs it
  std::optional<std::size_t> sameWayAs;  // the first face that runs it the same way
  bool open = false;                     // no face runs it the other way
};

// What the check finds, the faults in the order of the faces and their edges.
struct Closure {
  std::vector<EdgeFault> faults;
  std::vector<std::int32_t> unusedPoints;  // the numbers of the points no face names
  Volume6 volume6;                         // six times the enclosed volume: > 0 when clockwise

  // Closed and wound one way throughout.
  bool Closed() const { return faults.empty(); }
};

// Checks faces that each name three points of the mesh (1..points.size()).
Closure CheckClosure(const std::vector<Point>& points, const std::vector<Face>& faces);

}  // namespace mesh_check
