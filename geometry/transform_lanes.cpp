// The rotation and the projection in double, four values at a time. Every lane's products, sums
// and quotients are the one-value path's, in its order, and each is rounded by adding and taking
// away 1.5 * 2^52, which gives an integer neighbour in the current rounding mode, as lrint does;
// the same distance test then proves it the nearest and the extended one.
#include "geometry/transform_lanes.h"

#if FACETOR_TRANSFORM_LANES

#include <immintrin.h>

#include <cstdint>
#include <type_traits>

namespace {

// A double below 2^51 in magnitude plus this lies in [2^52, 2^53), where the doubles are exactly
// the integers; taking it away again leaves the double rounded to an integer.
constexpr double RoundingShift = 0x1.8p52;

// The k-th vector of an array whose items lie stride bytes apart.
template <typename T>
inline T& At(T* first, std::ptrdiff_t stride, int k) {
  using Byte = std::conditional_t<std::is_const_v<T>, const unsigned char, unsigned char>;
  return *reinterpret_cast<T*>(reinterpret_cast<Byte*>(first) + k * stride);
}

// Four 32-bit integers as four doubles, exactly.
[[gnu::target("avx2")]] inline __m256d Doubles(int a, int b, int c, int d) {
  return _mm256_cvtepi32_pd(_mm_setr_epi32(a, b, c, d));
}

// The four values rounded to integers; clears the lanes of fits whose value lies within the
// near-tie distance of a half-integer or whose integer leaves lo..hi (a NaN fails both tests).
[[gnu::target("avx2")]] inline __m256d Rounded(__m256d value, double nearTie, double lo, double hi,
                                               __m256d& fits) {
  const __m256d shift = _mm256_set1_pd(RoundingShift);
  const __m256d rounded = _mm256_sub_pd(_mm256_add_pd(value, shift), shift);
  const __m256d distance = _mm256_andnot_pd(_mm256_set1_pd(-0.0), _mm256_sub_pd(value, rounded));
  const __m256d decided = _mm256_cmp_pd(distance, _mm256_set1_pd(0.5 - nearTie), _CMP_LT_OQ);
  const __m256d above = _mm256_cmp_pd(rounded, _mm256_set1_pd(lo), _CMP_GE_OQ);
  const __m256d below = _mm256_cmp_pd(rounded, _mm256_set1_pd(hi), _CMP_LE_OQ);
  fits = _mm256_and_pd(fits, _mm256_and_pd(decided, _mm256_and_pd(above, below)));
  return rounded;
}

// Whether every lane of a mask is set.
[[gnu::target("avx2")]] inline bool All(__m256d mask) {
  return _mm256_movemask_pd(mask) == 0xF;
}

// The four integral doubles as 32-bit integers.
struct Ints {
  alignas(16) std::int32_t lane[4];
};
[[gnu::target("avx2")]] inline Ints IntsOf(__m256d integral) {
  Ints ints;
  _mm_store_si128(reinterpret_cast<__m128i*>(ints.lane), _mm256_cvtpd_epi32(integral));
  return ints;
}

// ((q + x m1) + y m2) + z m3 in every lane, added up left to right as the one-value path does.
[[gnu::target("avx2")]] inline __m256d Row(__m256d q, __m256d x, __m256d y, __m256d z, __m256d m1,
                                           __m256d m2, __m256d m3) {
  return _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(q, _mm256_mul_pd(x, m1)), _mm256_mul_pd(y, m2)),
                       _mm256_mul_pd(z, m3));
}

constexpr double Lo16 = INT16_MIN, Hi16 = INT16_MAX;

}  // namespace

[[gnu::target("avx2")]] int RotateFourAtOnce(const FastRotation& m, const Vec3i& q,
                                             const Vec3i* from, std::ptrdiff_t fromStride,
                                             Vec3i* into, std::ptrdiff_t intoStride, int count) {
  constexpr double NearTie = 0x1p-30;  // RotatedInDouble's distance
  const __m256d m11 = _mm256_set1_pd(m.m11), m12 = _mm256_set1_pd(m.m12),
                m13 = _mm256_set1_pd(m.m13), m21 = _mm256_set1_pd(m.m21),
                m22 = _mm256_set1_pd(m.m22), m23 = _mm256_set1_pd(m.m23),
                m31 = _mm256_set1_pd(m.m31), m32 = _mm256_set1_pd(m.m32),
                m33 = _mm256_set1_pd(m.m33);
  const __m256d qx = _mm256_set1_pd(q.x), qy = _mm256_set1_pd(q.y), qz = _mm256_set1_pd(q.z);
  int done = 0;
  for (; done + 4 <= count; done += 4) {
    const Vec3i& a = At(from, fromStride, done);
    const Vec3i& b = At(from, fromStride, done + 1);
    const Vec3i& c = At(from, fromStride, done + 2);
    const Vec3i& d = At(from, fromStride, done + 3);
    const __m256d x = Doubles(a.x, b.x, c.x, d.x);
    const __m256d y = Doubles(a.y, b.y, c.y, d.y);
    const __m256d z = Doubles(a.z, b.z, c.z, d.z);
    __m256d fits = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    const __m256d sx = Rounded(Row(qx, x, y, z, m11, m12, m13), NearTie, Lo16, Hi16, fits);
    const __m256d sy = Rounded(Row(qy, x, y, z, m21, m22, m23), NearTie, Lo16, Hi16, fits);
    const __m256d sz = Rounded(Row(qz, x, y, z, m31, m32, m33), NearTie, Lo16, Hi16, fits);
    if (!All(fits)) break;
    const Ints rx = IntsOf(sx), ry = IntsOf(sy), rz = IntsOf(sz);
    for (int k = 0; k < 4; ++k)
      At(into, intoStride, done + k) = {static_cast<std::int16_t>(rx.lane[k]),
                                        static_cast<std::int16_t>(ry.lane[k]),
                                        static_cast<std::int16_t>(rz.lane[k])};
  }
  return done;
}

[[gnu::target("avx2")]] int ProjectFourAtOnce(const Vec3i* rotated, ScreenPoint* screen, int eyeZ,
                                              int count) {
  constexpr double NearTie = 0x1p-20;  // QuotientInDouble's distance
  constexpr double CentreX = 160, CentreY = 100;
  const __m256d scale = _mm256_set1_pd(256);
  int done = 0;
  for (; done + 4 <= count; done += 4) {
    const Vec3i* r = rotated + done;
    const __m256d d = Doubles(r[0].z + eyeZ, r[1].z + eyeZ, r[2].z + eyeZ, r[3].z + eyeZ);
    const __m256d a = _mm256_mul_pd(Doubles(r[0].x, r[1].x, r[2].x, r[3].x), scale);
    const __m256d b = _mm256_mul_pd(Doubles(-r[0].y, -r[1].y, -r[2].y, -r[3].y), scale);
    // The divisor must fit 16 bits and not be 0.
    __m256d fits = _mm256_and_pd(_mm256_cmp_pd(d, _mm256_setzero_pd(), _CMP_NEQ_OQ),
                                 _mm256_and_pd(_mm256_cmp_pd(d, _mm256_set1_pd(Lo16), _CMP_GE_OQ),
                                               _mm256_cmp_pd(d, _mm256_set1_pd(Hi16), _CMP_LE_OQ)));
    // The screen position is the centre plus the rounded quotient, and must fit 16 bits.
    const __m256d sx =
        _mm256_add_pd(Rounded(_mm256_div_pd(a, d), NearTie, Lo16 - CentreX, Hi16 - CentreX, fits),
                      _mm256_set1_pd(CentreX));
    const __m256d sy =
        _mm256_add_pd(Rounded(_mm256_div_pd(b, d), NearTie, Lo16 - CentreY, Hi16 - CentreY, fits),
                      _mm256_set1_pd(CentreY));
    if (!All(fits)) break;
    const Ints ix = IntsOf(sx), iy = IntsOf(sy);
    for (int k = 0; k < 4; ++k)
      screen[done + k] = {static_cast<std::int16_t>(ix.lane[k]),
                          static_cast<std::int16_t>(iy.lane[k])};
  }
  return done;
}

bool TransformHasAvx2() {
  // The features are read by a constructor, which may not have run yet for another one.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

#endif
