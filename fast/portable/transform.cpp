// The rotation and the projection rounded in double: every coordinate goes through double first
// (fast/exact_double.h proves when that rounding is the extended one), several at a time where
// the chosen level has batches of lanes; the few that may differ, and every one that leaves 16
// bits, go the plain way (geometry/transform.cpp), which also stops where a value does not fit.
#include "fast/portable/portable.h"

#if FACETOR_EXACT_DOUBLE

#include <cstdint>

#include "facts/facts.h"
#include "fast/kernels.h"
#include "geometry/transform.h"

namespace fast::portable {

namespace {

// The rotation's coefficients in double.
DoubleRotation InDouble(const Rotation& m) {
  const auto d = [](const Real& r) { return static_cast<double>(static_cast<Extended>(r)); };
  return {d(m.m11), d(m.m12), d(m.m13), d(m.m21), d(m.m22), d(m.m23), d(m.m31), d(m.m32), d(m.m33)};
}

// Whether a 32-bit value fits 16 bits.
inline bool Fits16(std::int32_t v) {
  return v >= INT16_MIN && v <= INT16_MAX;
}

// Turns p by the rotation and adds q in double, storing into `into` only when all three
// components are proven to round as in Extended and fit 16 bits; else false and nothing stored.
inline bool RotateInDouble(const DoubleRotation& m, const Vec3i& q, const Vec3i& p, Vec3i& into) {
  const double x = p.x, y = p.y, z = p.z;
  std::int32_t rx = 0, ry = 0, rz = 0;
  if (!RotatedInDouble(q.x, x, y, z, m.m11, m.m12, m.m13, rx) ||
      !RotatedInDouble(q.y, x, y, z, m.m21, m.m22, m.m23, ry) ||
      !RotatedInDouble(q.z, x, y, z, m.m31, m.m32, m.m33, rz))
    return false;
  if (!Fits16(rx) || !Fits16(ry) || !Fits16(rz)) return false;
  into = {static_cast<std::int16_t>(rx), static_cast<std::int16_t>(ry),
          static_cast<std::int16_t>(rz)};
  return true;
}

// Projects point i in double, storing its screen position only when both coordinates are proven
// to round as in Extended and every value fits as the plain way checks it; else false and
// nothing stored.
inline bool ProjectInDouble(Object3D& object, int i) {
  const Vec3i& r = object.rotated[i];
  const std::int32_t d = r.z + eyeOffset.z;
  if (d == 0 || !Fits16(d)) return false;
  std::int32_t qx = 0, qy = 0;
  if (!QuotientInDouble(r.x * FocalLength, d, qx) || !QuotientInDouble(-r.y * FocalLength, d, qy))
    return false;
  const std::int32_t x = ScreenCentreX + qx, y = ScreenCentreY + qy;
  if (!Fits16(x) || !Fits16(y)) return false;
  object.screen[i] = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
  return true;
}

// Computes items 1..count in order: batches(i, n), where the level has batches, stores as many
// of the n from i on (within the capacity) as it proves exact, one(i) the first it leaves, which
// stops where it does not fit.
inline void InOrder(int count, int capacity, bool inBatches, const auto& batches, const auto& one) {
  int i = 1;
  if (inBatches) {
    const int batchEnd = count < capacity ? count : capacity;
    while (i <= batchEnd) {
      i += batches(i, batchEnd - i + 1);
      if (i <= batchEnd) one(i++);
    }
  }
  for (; i <= count; ++i) one(i);
}

}  // namespace

[[gnu::flatten]] void TransformObject(Object3D& object) {
  const Rotation m = RotationOf(object.angle);
  const DoubleRotation fast = InDouble(m);
  const Vec3i q = object.position;
  const Kernels& level = ChosenKernels();
  const auto rotate = level.rotateBatches;

  InOrder(
      object.pointCount, MaxPoints, rotate != nullptr,
      [&](int i, int n) { return rotate(fast, q, &object.points[i], &object.rotated[i], n); },
      [&](int i) {
        if (!RotateInDouble(fast, q, object.points[i], object.rotated[i]))
          RotatePoint(m, q, object.points[i], object.rotated[i]);
      });

  const auto rotateNormals = level.rotateNormalBatches;
  InOrder(
      object.faceCount, MaxFaces, rotateNormals != nullptr,
      [&](int f, int n) { return rotateNormals(fast, &object.faces[f], n); },
      [&](int f) {
        Face& face = object.faces[f];
        if (!RotateInDouble(fast, {0, 0, 0}, face.normal, face.rotatedNormal))
          RotateDirection(m, face.normal, face.rotatedNormal);
      });

#if FACETOR_VERTEX_NORMALS
  InOrder(
      object.pointCount, MaxPoints, rotate != nullptr,
      [&](int i, int n) {
        return rotate(fast, {0, 0, 0}, &object.vertexNormals[i], &object.rotatedVertexNormals[i],
                      n);
      },
      [&](int i) {
        if (!RotateInDouble(fast, {0, 0, 0}, object.vertexNormals[i],
                            object.rotatedVertexNormals[i]))
          RotateDirection(m, object.vertexNormals[i], object.rotatedVertexNormals[i]);
      });
#endif
}

[[gnu::flatten]] void ProjectObject(Object3D& object) {
  const auto project = ChosenKernels().projectBatches;
  InOrder(
      object.pointCount, MaxPoints, project != nullptr,
      [&](int i, int n) { return project(&object.rotated[i], &object.screen[i], eyeOffset.z, n); },
      [&](int i) {
        if (!ProjectInDouble(object, i)) ProjectPoint(object, i);
      });
}

}  // namespace fast::portable

#endif
