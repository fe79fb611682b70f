// The engine's 16-bit limits as they bear on one object: the normal computation at start-up,
// and a bound on the back-face test that holds for every rotation.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tool {

using Point3 = std::array<std::int64_t, 3>;

// The start-up normal computation of one face, in the engine's widths.
struct NormalCheck {
  bool fits = true;
  std::int64_t largest = 0;  // the largest magnitude of its 16-bit values
  std::string overflow;      // the first value that leaves 16 bits, as "WHAT = VALUE"
};

// Follows the engine's computation of (P2 - P1) x (P3 - P1) value by value.
NormalCheck CheckNormal(const Point3& p1, const Point3& p2, const Point3& p3);

// An upper bound on how much the projection stretches a segment anywhere in the ball of this
// radius about the position; infinite when the ball reaches the eye plane.
double ProjectionStretch(const std::array<int, 3>& position, double radius);

// An upper bound on every value of the back-face test of a face, for any rotation, from the
// model lengths of the two edges that meet at its second corner and the stretch.
double BackFaceBound(double edge1, double edge2, double stretch);

// The radius that rotated points can reach from a model radius: the rotation's coefficients
// are rounded, and so is every rotated coordinate.
double RotatedReach(double radius);

}  // namespace tool
