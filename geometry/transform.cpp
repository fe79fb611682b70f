#include "geometry/transform.h"

#include <cstdint>

#include "facts/facts.h"
#include "geometry/angles.h"
#include "geometry/transform_lanes.h"
#include "runtime/checked.h"
#include "runtime/real.h"
#include "runtime/round.h"
#include "runtime/stop.h"

Vec3i eyeOffset;
bool roundInDouble = FACETOR_EXACT_DOUBLE;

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

// Turns a point by the rotation and adds q, in Extended.
inline void RotatePoint(const Rotation& m, const Vec3i& q, const Vec3i& p, Vec3i& into) {
  const Extended x = p.x, y = p.y, z = p.z;
  // The position joins the sum before rounding, so each coordinate is rounded once.
  into.x = Stored(((q.x + x * m.m11) + y * m.m12) + z * m.m13);
  into.y = Stored(((q.y + x * m.m21) + y * m.m22) + z * m.m23);
  into.z = Stored(((q.z + x * m.m31) + y * m.m32) + z * m.m33);
}

// Turns a direction (a face or vertex normal) by the rotation, in Extended; nothing is added.
inline void RotateDirection(const Rotation& m, const Vec3i& n, Vec3i& into) {
  const Extended x = n.x, y = n.y, z = n.z;
  into.x = Stored((x * m.m11 + y * m.m12) + z * m.m13);
  into.y = Stored((x * m.m21 + y * m.m22) + z * m.m23);
  into.z = Stored((x * m.m31 + y * m.m32) + z * m.m33);
}

// The ratio n / d rounded to the nearest integer, a tie to the even one.
inline std::int32_t RoundedQuotient(std::int32_t n, std::int16_t d) {
#if FACETOR_EXACT_DOUBLE
  std::int32_t rounded = 0;
  if (roundInDouble && QuotientInDouble(n, d, rounded)) [[likely]]
    return rounded;
#endif
  return Round(n / static_cast<Extended>(d));
}

// The rotation's coefficients in double.
FastRotation FastRotationOf(const Rotation& m) {
  const auto d = [](const Real& r) { return static_cast<double>(static_cast<Extended>(r)); };
  return {d(m.m11), d(m.m12), d(m.m13), d(m.m21), d(m.m22), d(m.m23), d(m.m31), d(m.m32), d(m.m33)};
}

#if FACETOR_EXACT_DOUBLE

// Turns p by the rotation and adds q in double, storing into `into` only when all three
// components are proven to round as in Extended and fit 16 bits; else false and nothing stored.
inline bool RotateInDouble(const FastRotation& m, const Vec3i& q, const Vec3i& p, Vec3i& into) {
  const double x = p.x, y = p.y, z = p.z;
  std::int32_t rx = 0, ry = 0, rz = 0;
  if (!RotatedInDouble(q.x, x, y, z, m.m11, m.m12, m.m13, rx) ||
      !RotatedInDouble(q.y, x, y, z, m.m21, m.m22, m.m23, ry) ||
      !RotatedInDouble(q.z, x, y, z, m.m31, m.m32, m.m33, rz))
    return false;
  const auto fits = [](std::int32_t v) { return v >= INT16_MIN && v <= INT16_MAX; };
  if (!fits(rx) || !fits(ry) || !fits(rz)) return false;
  into = {static_cast<std::int16_t>(rx), static_cast<std::int16_t>(ry),
          static_cast<std::int16_t>(rz)};
  return true;
}
#endif

// One point turned and moved: in double where that is proven exact, else in Extended.
inline void TurnPoint(const Rotation& m, [[maybe_unused]] const FastRotation& fast, const Vec3i& q,
                      const Vec3i& p, Vec3i& into) {
#if FACETOR_EXACT_DOUBLE
  if (roundInDouble && RotateInDouble(fast, q, p, into)) [[likely]]
    return;
#endif
  RotatePoint(m, q, p, into);
}

// One direction turned: in double where proven exact (a zero position first), else in Extended.
inline void TurnDirection(const Rotation& m, [[maybe_unused]] const FastRotation& fast,
                          const Vec3i& n, Vec3i& into) {
#if FACETOR_EXACT_DOUBLE
  if (roundInDouble && RotateInDouble(fast, {0, 0, 0}, n, into)) [[likely]]
    return;
#endif
  RotateDirection(m, n, into);
}

// The lanes asked for, as far as the processor has them; one where nothing rounds in double.
DoubleLanes LanesInUse() {
  static const DoubleLanes widest = WidestDoubleLanes();
  return !roundInDouble ? DoubleLanes::One : doubleLanes < widest ? doubleLanes : widest;
}

// Computes items 1..count in order: batches(i, n) stores as many of the n from i on (within the
// capacity) as it proves exact, one(i) the first it leaves, which stops where it does not fit.
inline void InOrder(int count, int capacity, DoubleLanes lanes, const auto& batches,
                    const auto& one) {
  int i = 1;
  if (lanes != DoubleLanes::One) {
    const int batchEnd = count < capacity ? count : capacity;
    while (i <= batchEnd) {
      i += batches(i, batchEnd - i + 1);
      if (i <= batchEnd) one(i++);
    }
  }
  for (; i <= count; ++i) one(i);
}

}  // namespace

// Quotients in double, several at a time where the processor can; ties and misfits one at a time.
[[gnu::flatten]] void ProjectObject(Object3D& object) {
  const DoubleLanes lanes = LanesInUse();
  InOrder(
      object.pointCount, MaxPoints, lanes,
      [&](int i, int n) {
        return ProjectInLanes(lanes, &object.rotated[i], &object.screen[i], eyeOffset.z, n);
      },
      [&](int i) {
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
      });
}

DoubleLanes doubleLanes = WidestDoubleLanes();

// Every coordinate goes through double first (exact_double.h proves when that rounding is the
// extended one), several at a time where the processor can; the few that may differ, and every one
// that leaves 16 bits, go through Extended, which also stops where a value does not fit.
[[gnu::flatten]] void TransformObject(Object3D& object) {
  const Rotation m = RotationOf(object.angle);
  const Vec3i q = object.position;
  const FastRotation fast = FastRotationOf(m);
  const DoubleLanes lanes = LanesInUse();

  InOrder(
      object.pointCount, MaxPoints, lanes,
      [&](int i, int n) {
        return RotateInLanes(lanes, fast, q, &object.points[i], &object.rotated[i], n);
      },
      [&](int i) { TurnPoint(m, fast, q, object.points[i], object.rotated[i]); });

  InOrder(
      object.faceCount, MaxFaces, lanes,
      [&](int f, int n) { return RotateNormalsInLanes(lanes, fast, &object.faces[f], n); },
      [&](int f) {
        Face& face = object.faces[f];
        TurnDirection(m, fast, face.normal, face.rotatedNormal);
      });

#if FACETOR_VERTEX_NORMALS
  InOrder(
      object.pointCount, MaxPoints, lanes,
      [&](int i, int n) {
        return RotateInLanes(lanes, fast, {0, 0, 0}, &object.vertexNormals[i],
                             &object.rotatedVertexNormals[i], n);
      },
      [&](int i) {
        TurnDirection(m, fast, object.vertexNormals[i], object.rotatedVertexNormals[i]);
      });
#endif
}
