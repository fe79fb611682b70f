#include "shading/light.h"

#include "runtime/checked.h"
#include "runtime/round.h"

Vec3i lightVector;
#if FACETOR_VERTEX_NORMALS
Real lightLength;
#endif
Vec3i lightUnit;

namespace {

// Sets the light direction and its unit vector, and gives back the direction's length.
Real SetUpLight() {
  lightVector = {0, 0, -1};
  const Vec3i& l = lightVector;
  const std::int32_t s = Add32(Add32(Mul32(l.x, l.x), Mul32(l.y, l.y)), Mul32(l.z, l.z));
  Real length = Sqrt(s);
  // Only a zero light could give a zero length; the small stand-in keeps the divisions finite.
  if (static_cast<Extended>(length) == 0) length = Extended(1) / 100;
  lightUnit.x = Range16(Round(l.x / length));
  lightUnit.y = Range16(Round(l.y / length));
  lightUnit.z = Range16(Round(l.z / length));
  return length;
}

// The difference of two 16-bit vectors, every component overflow-checked.
inline Vec3i Difference(const Vec3i& a, const Vec3i& b) {
  return {Sub16(a.x, b.x), Sub16(a.y, b.y), Sub16(a.z, b.z)};
}

}  // namespace

void ComputeFaceNormals(Object3D& object) {
#if FACETOR_VERTEX_NORMALS
  lightLength = SetUpLight();
#else
  // Nothing after this call needs the length where there are no vertex normals.
  const Real lightLength = SetUpLight();
#endif
  const Extended light = lightLength;

  const int faceCount = object.faceCount;
  for (int f = 1; f <= faceCount; ++f) {
    Face& face = object.faces[f];
    const Vec3i& p1 = object.points[face.vertex[1]];
    const Vec3i& p2 = object.points[face.vertex[2]];
    const Vec3i& p3 = object.points[face.vertex[3]];
    const Vec3i a = Difference(p2, p1);
    const Vec3i b = Difference(p3, p1);
    const Extended nx = Sub16(Mul16(a.y, b.z), Mul16(a.z, b.y));
    const Extended ny = Sub16(Mul16(a.z, b.x), Mul16(a.x, b.z));
    const Extended nz = Sub16(Mul16(a.x, b.y), Mul16(a.y, b.x));
    Real len = Sqrt((nx * nx + ny * ny) + nz * nz);
    // A degenerate face keeps a zero normal rather than dividing zero by zero.
    if (static_cast<Extended>(len) == 0) len = Extended(1) / 100;
    const Real ux = nx / (len * light);
    const Real uy = ny / (len * light);
    const Real uz = nz / (len * light);
    face.normal.x = Range16(Round(ux * MaxShade));
    face.normal.y = Range16(Round(uy * MaxShade));
    face.normal.z = Range16(Round(uz * MaxShade));
  }
}
