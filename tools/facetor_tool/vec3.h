// A place or direction in the mesh's space, and the few operations the tool's geometry needs.
#pragma once

#include <array>
#include <cmath>

namespace tool {

using Vec3 = std::array<double, 3>;

// The difference of two places.
inline Vec3 Minus(const Vec3& a, const Vec3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
// The cross product.
inline Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// The dot product.
inline double Dot(const Vec3& a, const Vec3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
// The Euclidean length.
inline double Length(const Vec3& a) {
  return std::sqrt(Dot(a, a));
}
// The squared distance of two places.
inline double Distance2(const Vec3& a, const Vec3& b) {
  const Vec3 d = Minus(a, b);
  return Dot(d, d);
}

}  // namespace tool
