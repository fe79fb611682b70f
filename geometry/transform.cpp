#include "geometry/transform.h"

#include <cstdint>

#include "geometry/angles.h"
#include "runtime/checked.h"
#include "runtime/real.h"
#include "runtime/round.h"
#include "runtime/stop.h"

Vec3i eyeOffset;

namespace {

// The nine coefficients of one frame's rotation, each stored with 40 significant bits.
struct Rotation {
  Real m11, m12, m13, m21, m22, m23, m31, m32, m33;
};

// Builds the rotation for the object's current angles from the angle tables.
Rotation RotationOf(const Vec3i& angle) {
  const Extended sx = sinTable[angle.x];
  const Extended cx = cosTable[angle.x];
  const Extended sy = sinTable[angle.y];
  const Extended cy = cosTable[angle.y];
  const Extended sz = sinTable[angle.z];
  const Extended cz = cosTable[angle.z];
  Rotation m;
  m.m11 = cy * cz;
  m.m12 = cy * sz;
  m.m13 = -sy;
  m.m21 = (sx * sy) * cz - cx * sz;
  m.m22 = (sx * sy) * sz + cx * cz;
  m.m23 = sx * cy;
  m.m31 = (cx * sy) * cz + sx * sz;
  m.m32 = (cx * sy) * sz - sx * cz;
  m.m33 = cx * cy;
  return m;
}

// One rotated component, rounded once and checked against the 16-bit field it goes into.
inline std::int16_t Stored(Extended value) {
  return Range16(Round(value));
}

// Turns a direction (a face or vertex normal) by the rotation; nothing is added to it.
inline void RotateDirection(const Rotation& m, const Vec3i& n, Vec3i& into) {
  const Extended x = n.x, y = n.y, z = n.z;
  into.x = Stored((x * m.m11 + y * m.m12) + z * m.m13);
  into.y = Stored((x * m.m21 + y * m.m22) + z * m.m23);
  into.z = Stored((x * m.m31 + y * m.m32) + z * m.m33);
}

}  // namespace

void TransformObject(Object3D& object) {
  const Rotation m = RotationOf(object.angle);
  const Vec3i q = object.position;

  const int pointCount = object.pointCount;
  for (int i = 1; i <= pointCount; ++i) {
    const Vec3i& p = object.points[i];
    Vec3i& r = object.rotated[i];
    const Extended x = p.x, y = p.y, z = p.z;
    // The position joins the sum before rounding, so each coordinate is rounded once.
    r.x = Stored(((q.x + x * m.m11) + y * m.m12) + z * m.m13);
    r.y = Stored(((q.y + x * m.m21) + y * m.m22) + z * m.m23);
    r.z = Stored(((q.z + x * m.m31) + y * m.m32) + z * m.m33);
  }

  const int faceCount = object.faceCount;
  for (int f = 1; f <= faceCount; ++f) {
    Face& face = object.faces[f];
    RotateDirection(m, face.normal, face.rotatedNormal);
  }

#if FACETOR_VERTEX_NORMALS
  for (int i = 1; i <= pointCount; ++i)
    RotateDirection(m, object.vertexNormals[i], object.rotatedVertexNormals[i]);
#endif
}

void ProjectObject(Object3D& object) {
  const int pointCount = object.pointCount;
  for (int i = 1; i <= pointCount; ++i) {
    const Vec3i& r = object.rotated[i];
    const std::int16_t d = Add16(r.z, eyeOffset.z);
    // A point in the eye plane has no image; points behind the eye are mirrored, not refused.
    if (d == 0) [[unlikely]]
      RunError(DivisionByZero);
    const Extended divisor = d;
    const std::int32_t a = r.x;
    const std::int32_t b = -std::int32_t{r.y};
    ScreenPoint& s = object.screen[i];
    s.x = Range16(Add32(160, Round(Mul32(a, 256) / divisor)));
    s.y = Range16(Add32(100, Round(Mul32(b, 256) / divisor)));
  }
}
