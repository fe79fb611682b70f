// The rotation and the projection rounded in double four values at a time by AVX2, on x86-64
// processors that have it. Each lane computes exactly what the one-value path in double computes,
// and the bounds of exact_double.h are tested for all lanes at once: a batch with any value the
// bound cannot decide, or one beyond 16 bits, is left to the one-value path, which also stops
// where a value does not fit.
#pragma once

#include "geometry/exact_double.h"
#include "object/object.h"

// The rotation's coefficients in double, exactly (40 bits fit in 53).
struct FastRotation {
  double m11, m12, m13, m21, m22, m23, m31, m32, m33;
};

#if FACETOR_EXACT_DOUBLE && defined(__x86_64__)
#define FACETOR_TRANSFORM_LANES 1

// Turns count vectors from `from` on by m, adds q and stores them from `into` on, in batches of
// four; stops before the first batch that is left to the one-value path, or when fewer than four
// are left. Gives how many it stored, from the first on.
int RotateFourAtOnce(const FastRotation& m, const Vec3i& q, const Vec3i* from, Vec3i* into,
                     int count);

// Turns the normals of count faces from `faces` on into their rotated normals, as
// RotateFourAtOnce does with no position.
int RotateNormalsFourAtOnce(const FastRotation& m, Face* faces, int count);

// Projects count rotated points with the eye at eyeZ into screen positions, in batches of four,
// stopping as RotateFourAtOnce does; a batch with a divisor of 0 or beyond 16 bits is left to the
// one-value path too. Gives how many it stored.
int ProjectFourAtOnce(const Vec3i* rotated, ScreenPoint* screen, int eyeZ, int count);

// Whether the processor running the program has AVX2.
bool TransformHasAvx2();

#else
#define FACETOR_TRANSFORM_LANES 0

// Elsewhere every value is rounded one at a time: no batch is stored.
inline int RotateFourAtOnce(const FastRotation&, const Vec3i&, const Vec3i*, std::ptrdiff_t, Vec3i*,
                            std::ptrdiff_t, int) {
  return 0;
}
inline int ProjectFourAtOnce(const Vec3i*, ScreenPoint*, int, int) {
  return 0;
}
inline bool TransformHasAvx2() {
  return false;
}
#endif
