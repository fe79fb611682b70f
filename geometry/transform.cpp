// The rotation and the projection, as the engine describes them: every value computed in
// Extended, rounded once to the nearest integer (a tie to the even one) and checked into the
// 16-bit field it goes into. The fast ways (fast/) hand every value they cannot prove, or that
// would not fit, to RotatePoint, RotateDirection and ProjectPoint: every stop comes from here.
#include "geometry/transform.h"

#include <cstdint>

#include "facts/facts.h"
#include "fast/kernels.h"
#include "geometry/angles.h"
#include "runtime/checked.h"
#include "runtime/real.h"
#include "runtime/round.h"
#include "runtime/stop.h"

Vec3i eyeOffset;

// Builds the rotation for the object's current angles from the angle tables: M = Rx(-ax) Ry(-ay)
// Rz(-az), which turns a point by -az about z first, then by -ay about y, then by -ax about x.
// Angles 0 (or 360) give the identity.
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

namespace {

// One rotated component, rounded once and checked against the 16-bit field it goes into.
inline std::int16_t Stored(Extended value) {
  return Range16(Round(value));
}

}  // namespace

// Each product of a 16-bit coordinate and a 40-bit coefficient is exact in Extended's 64-bit
// significand; each sum is rounded to nearest even in Extended, so the order of the sums is part
// of the result; the stored coordinate is rounded to an integer once. With angles (0, 0, 30)
// m12 is exactly 0.5: a point (0, 1, 0) gets x = Round(0.5) = 0, and (0, 3, 0) gets 2. Right
// angles turn the axes exactly: (0, 0, 90) turns (1, 0, 0) into (0, -1, 0) and (0, 1, 0) into
// (1, 0, 0); (90, 0, 0) turns (0, 1, 0) into (0, 0, -1); (0, 90, 0) turns (1, 0, 0) into
// (0, 0, 1). The table's cos 270 is 2^-63, not 0, far too small to move a point.

// Turns a point by the rotation and adds q, in Extended: the rotated point that ProjectObject
// projects and ClassifyFaces takes the depth keys from.
void RotatePoint(const Rotation& m, const Vec3i& q, const Vec3i& p, Vec3i& into) {
  const Extended x = p.x, y = p.y, z = p.z;
  // The position joins the sum before rounding, so each coordinate is rounded once.
  into.x = Stored(((q.x + x * m.m11) + y * m.m12) + z * m.m13);
  into.y = Stored(((q.y + x * m.m21) + y * m.m22) + z * m.m23);
  into.z = Stored(((q.z + x * m.m31) + y * m.m32) + z * m.m33);
}

// Turns a direction (a face or vertex normal) by the rotation, in Extended; nothing is added. A
// normal of length 32 stays about that long, so that its dot product with the light is a shade.
void RotateDirection(const Rotation& m, const Vec3i& n, Vec3i& into) {
  const Extended x = n.x, y = n.y, z = n.z;
  into.x = Stored((x * m.m11 + y * m.m12) + z * m.m13);
  into.y = Stored((x * m.m21 + y * m.m22) + z * m.m23);
  into.z = Stored((x * m.m31 + y * m.m32) + z * m.m33);
}

// The matrix is built once per object and frame and applied to every point (with the position),
// every face normal and every vertex normal, in that order; each loop reads its count once, and
// a count of 0 or less skips it. A coordinate that rounds beyond 16 bits stops the program at
// Stored, with what was stored before it left in place. The level the engine runs at may take
// the whole stage (fast/kernels.h): it computes in double what a written bound proves to round
// as Extended does, in this order, and hands every other value to RotatePoint or RotateDirection,
// so that the values and the stops are always these. The frame pass calls it after AdvanceAngles
// and before ProjectObject; what it writes is recomputed in full every frame from the model's
// unchanging points and normals, so rounding errors never build up from frame to frame.
void TransformObject(Object3D& object) {
  if (const auto fast = fast::ChosenKernels().transformObject) return fast(object);

  const Rotation m = RotationOf(object.angle);
  const Vec3i q = object.position;

  // The points, moved to the object's place.
  const int pointCount = object.pointCount;
  for (int i = 1; i <= pointCount; ++i) RotatePoint(m, q, object.points[i], object.rotated[i]);

  // The face normals: directions, which the position does not move.
  const int faceCount = object.faceCount;
  for (int f = 1; f <= faceCount; ++f) {
    Face& face = object.faces[f];
    RotateDirection(m, face.normal, face.rotatedNormal);
  }

#if FACETOR_VERTEX_NORMALS
  // The vertex normals, which only the engines with the Gouraud fill have.
  const int vertexCount = object.pointCount;
  for (int i = 1; i <= vertexCount; ++i)
    RotateDirection(m, object.vertexNormals[i], object.rotatedVertexNormals[i]);
#endif
}

namespace {

// The ratio n / d in Extended, rounded to the nearest integer, a tie to the even one. The
// extended quotient lies within 2^-40 of the exact one, and a quotient that is no tie lies at
// least 1 / (2 |d|) >= 2^-16 from every half-integer, so it rounds as the exact one; a tie is
// exact.
inline std::int32_t RoundedQuotient(std::int32_t n, std::int16_t d) {
  return Round(n / static_cast<Extended>(d));
}

}  // namespace

// Each point is projected on its own, x and then y, with one division each: the screen centre
// plus the rounded quotient of the rotated coordinate times the focal length by the point's
// distance from the eye plane, y negated because the screen's y grows downwards. A point on the z
// axis lands on the centre; at the focal length's distance one unit of x or y is one pixel, and
// points farther away move towards the centre. With the eye at 300, rotated (44, 0, -44) lands on
// (204, 100) and (10, 10, 212) on (165, 95); a half pixel rounds to even, (1, 0, 212) to x 160
// and (3, 0, 212) to 162. A point behind the eye, with a negative divisor, is mirrored through
// the centre and used so: (10, 0, -301) lands at x -2400, and the faces that use it are
// classified and drawn from those positions. A point in the eye plane has no image and stops the
// program; so does a divisor or a screen position beyond 16 bits, with what was stored before it
// left in place. As for the rotation, the level the engine runs at may take the whole stage and
// hands every point it cannot prove, or that would not fit, to ProjectPoint. The frame pass calls
// it right after TransformObject, before ClassifyFaces reads the screen positions.
void ProjectObject(Object3D& object) {
  if (const auto fast = fast::ChosenKernels().projectObject) return fast(object);

  const int pointCount = object.pointCount;
  for (int i = 1; i <= pointCount; ++i) ProjectPoint(object, i);
}

// Projects point i: its divisor the rotated z plus the eye's distance, a 16-bit sum; its screen
// position 32-bit sums and products around the quotient, which is taken in Extended and lies
// below 2^24 in magnitude, each position checked into 16 bits. Round is symmetric about zero,
// so the y position is also ScreenCentreY minus the rounded quotient of y. The product of a
// 16-bit coordinate and the focal length never leaves 32 bits, nor does the sum with the
// centre: the checks that can fire are the divisor's sum, the eye plane and the two positions.
// The README's table of bad input names the lines of the eye plane's stop and of the screen x
// below, and that of the rotation's in Stored above: those checks keep their lines.
void ProjectPoint(Object3D& object, int i) {
  const Vec3i& r = object.rotated[i];
  const std::int16_t d = Add16(r.z, eyeOffset.z);
  // A point in the eye plane has no image; points behind the eye are mirrored, not refused.
  if (d == 0) [[unlikely]]
    RunError(DivisionByZero);
  const std::int32_t a = r.x;
  const std::int32_t b = -std::int32_t{r.y};
  ScreenPoint& s = object.screen[i];
  s.x = Range16(Add32(ScreenCentreX, RoundedQuotient(Mul32(a, FocalLength), d)));
  s.y = Range16(Add32(ScreenCentreY, RoundedQuotient(Mul32(b, FocalLength), d)));
}
