// The rotation and the projection rounded in double several values at a time on x86-64: two by
// SSE2, four by AVX2 or eight by AVX-512, where the processor has them. Each lane computes exactly
// what the one-value path in double computes, and the bounds of exact_double.h are tested for all
// lanes at once: a batch with any value the bound cannot decide, or one beyond 16 bits, is left to
// the one-value path, which also stops where a value does not fit.
#pragma once

#include "geometry/exact_double.h"
#include "geometry/transform.h"
#include "object/object.h"

// The rotation's coefficients in double, exactly (40 bits fit in 53).
struct FastRotation {
  double m11, m12, m13, m21, m22, m23, m31, m32, m33;
};

#if FACETOR_EXACT_DOUBLE && defined(__x86_64__)
#define FACETOR_TRANSFORM_LANES 1

// Turns count vectors from `from` on by m, adds q and stores them from `into` on, a batch of
// lanes at a time; stops before the first batch that is left to the one-value path, or when
// fewer than a batch are left. Gives how many it stored, from the first on (none for One).
int RotateInLanes(DoubleLanes lanes, const FastRotation& m, const Vec3i& q, const Vec3i* from,
                  Vec3i* into, int count);

// Turns the normals of count faces from `faces` on into their rotated normals, as
// RotateInLanes does with no position.
int RotateNormalsInLanes(DoubleLanes lanes, const FastRotation& m, Face* faces, int count);

// Projects count rotated points with the eye at eyeZ into screen positions, stopping as
// RotateInLanes does; a batch with a divisor of 0 or beyond 16 bits is left to the one-value
// path too. Gives how many it stored.
int ProjectInLanes(DoubleLanes lanes, const Vec3i* rotated, ScreenPoint* screen, int eyeZ,
                   int count);

#else
#define FACETOR_TRANSFORM_LANES 0

// Elsewhere every value is rounded one at a time: no batch is stored.
inline int RotateInLanes(DoubleLanes, const FastRotation&, const Vec3i&, const Vec3i*, Vec3i*,
                         int) {
  return 0;
}
inline int RotateNormalsInLanes(DoubleLanes, const FastRotation&, Face*, int) {
  return 0;
}
inline int ProjectInLanes(DoubleLanes, const Vec3i*, ScreenPoint*, int, int) {
  return 0;
}
#endif
