// The rotation and the projection in double, four values at a time. Every lane's products, sums
// and quotients are the one-value path's, in its order, and each is rounded by adding and taking
// away 1.5 * 2^52, which gives an integer neighbour in the current rounding mode, as lrint does;
// the same distance test then proves it the nearest and the extended one.
#include "geometry/transform_lanes.h"

#if FACETOR_TRANSFORM_LANES

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "facts/facts.h"

namespace {

// A double below 2^51 in magnitude plus this lies in [2^52, 2^53), where the doubles are exactly
// the integers; taking it away again leaves the double rounded to an integer.
constexpr double RoundingShift = 0x1.8p52;

// The x, y and z of four vectors, each as four 32-bit lanes.
struct Four {
  __m128i x, y, z;
};

// The 16-bit words of a register at the given places, each moved into the upper half of a 32-bit
// lane (-1: none), for an arithmetic shift to widen with its sign.
[[gnu::target("avx2")]] inline __m128i Words(__m128i from, int a, int b, int c, int d) {
  const auto bytes = [](int w) { return w < 0 ? -1 : (2 * w) | ((2 * w + 1) << 8); };
  const auto lane = [&](int w) { return static_cast<int>((bytes(w) << 16) | 0x8080); };
  return _mm_shuffle_epi8(from, _mm_setr_epi32(lane(a), lane(b), lane(c), lane(d)));
}

// Four vectors stored one after the other (24 bytes), as lanes. The two loads cover words 0..7
// and 4..11 of the twelve and nothing past them.
[[gnu::target("avx2")]] inline Four LoadFour(const Vec3i* v) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(v);
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 8));
  const auto widen = [](__m128i head, __m128i tail) __attribute__((target("avx2"))) {
    return _mm_srai_epi32(_mm_or_si128(head, tail), 16);
  };
  return {widen(Words(a, 0, 3, 6, -1), Words(b, -1, -1, -1, 5)),
          widen(Words(a, 1, 4, 7, -1), Words(b, -1, -1, -1, 6)),
          widen(Words(a, 2, 5, -1, -1), Words(b, -1, -1, 4, 7))};
}

// Four vectors of 16-bit lanes into consecutive places (24 bytes).
[[gnu::target("avx2")]] inline void StoreFour(Vec3i* v, __m128i x, __m128i y, __m128i z) {
  const __m128i xy = _mm_packs_epi32(x, y);  // x0 x1 x2 x3 y0 y1 y2 y3
  const __m128i zz = _mm_packs_epi32(z, z);  // z0 z1 z2 z3 ...
  const auto pick = [](int a, int b, int c, int d, int e, int f, int g, int h) {
    const auto w = [](int i) { return i < 0 ? -1 : (2 * i) | ((2 * i + 1) << 8); };
    const auto pair = [&](int lo, int hi) { return (w(lo) & 0xFFFF) | (w(hi) << 16); };
    return _mm_setr_epi32(pair(a, b), pair(c, d), pair(e, f), pair(g, h));
  };
  const __m128i head = _mm_or_si128(_mm_shuffle_epi8(xy, pick(0, 4, -1, 1, 5, -1, 2, 6)),
                                    _mm_shuffle_epi8(zz, pick(-1, -1, 0, -1, -1, 1, -1, -1)));
  const __m128i tail = _mm_or_si128(_mm_shuffle_epi8(xy, pick(-1, 3, 7, -1, -1, -1, -1, -1)),
                                    _mm_shuffle_epi8(zz, pick(2, -1, -1, 3, -1, -1, -1, -1)));
  auto* bytes = reinterpret_cast<unsigned char*>(v);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), head);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + 16), tail);
}

// The normals of four consecutive faces, as lanes. Each is read with the two bytes after it,
// which lie in the same face.
static_assert(offsetof(Face, normal) + 8 <= sizeof(Face));
[[gnu::target("avx2")]] inline Four LoadNormals(const Face* faces) {
  const auto normal = [&](int k) __attribute__((target("avx2"))) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(
        reinterpret_cast<const unsigned char*>(faces + k) + offsetof(Face, normal)));
  };
  const __m128i a = _mm_unpacklo_epi64(normal(0), normal(1));  // x0 y0 z0 - x1 y1 z1 -
  const __m128i b = _mm_unpacklo_epi64(normal(2), normal(3));  // x2 y2 z2 - x3 y3 z3 -
  const __m128i lo = _mm_unpacklo_epi16(a, b);                 // x0 x2 y0 y2 z0 z2 - -
  const __m128i hi = _mm_unpackhi_epi16(a, b);                 // x1 x3 y1 y3 z1 z3 - -
  const __m128i xy = _mm_unpacklo_epi16(lo, hi);               // x0 x1 x2 x3 y0 y1 y2 y3
  const __m128i zw = _mm_unpackhi_epi16(lo, hi);               // z0 z1 z2 z3 - - - -
  return {_mm_cvtepi16_epi32(xy), _mm_cvtepi16_epi32(_mm_srli_si128(xy, 8)),
          _mm_cvtepi16_epi32(zw)};
}

// Four vectors of 16-bit lanes into the rotated normals of four consecutive faces.
[[gnu::target("avx2")]] inline void StoreNormals(Face* faces, __m128i x, __m128i y, __m128i z) {
  const __m128i xy = _mm_packs_epi32(x, y);
  const __m128i pairs = _mm_unpacklo_epi16(xy, _mm_srli_si128(xy, 8));  // x0 y0 x1 y1 ...
  const __m128i zz = _mm_packs_epi32(z, z);
  alignas(16) std::int32_t xys[4];
  alignas(16) std::int16_t zs[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(xys), pairs);
  _mm_store_si128(reinterpret_cast<__m128i*>(zs), zz);
  for (int k = 0; k < 4; ++k) {
    Vec3i& into = faces[k].rotatedNormal;
    std::memcpy(&into, &xys[k], sizeof(std::int32_t));  // x and y
    into.z = zs[k];
  }
}

// The x, y and z of four vectors as doubles, exactly.
struct FourDoubles {
  __m256d x, y, z;
};
[[gnu::target("avx2")]] inline FourDoubles DoublesOf(const Four& v) {
  return {_mm256_cvtepi32_pd(v.x), _mm256_cvtepi32_pd(v.y), _mm256_cvtepi32_pd(v.z)};
}

// The integer neighbour of every lane that the one-value path's lrint gives, in the current
// rounding mode.
[[gnu::target("avx2")]] inline __m256d Integral(__m256d value) {
  const __m256d shift = _mm256_set1_pd(RoundingShift);
  return _mm256_sub_pd(_mm256_add_pd(value, shift), shift);
}

// How far each lane of value lies from the integer it was rounded to.
[[gnu::target("avx2")]] inline __m256d Distance(__m256d value, __m256d integral) {
  return _mm256_andnot_pd(_mm256_set1_pd(-0.0), _mm256_sub_pd(value, integral));
}

// Whether every lane's distance proves its integer the nearest one and the extended one: each
// lies further than nearTie from every half-integer (a NaN fails).
[[gnu::target("avx2")]] inline bool Decided(__m256d distance, double nearTie) {
  const __m256d bound = _mm256_set1_pd(0.5 - nearTie);
  return _mm256_movemask_pd(_mm256_cmp_pd(distance, bound, _CMP_LT_OQ)) == 0xF;
}

// Whether every 32-bit lane of a, b and c lies in -32768..32767: adding 32768 leaves it in
// 0..65535, with no bit above the lowest sixteen.
[[gnu::target("avx2")]] inline bool Fit16(__m128i a, __m128i b, __m128i c) {
  const __m128i bias = _mm_set1_epi32(32768);
  const __m128i all = _mm_or_si128(_mm_or_si128(_mm_add_epi32(a, bias), _mm_add_epi32(b, bias)),
                                   _mm_add_epi32(c, bias));
  return _mm_testz_si128(all, _mm_set1_epi32(~0xFFFF));
}

// (x m1 + y m2) + z m3 in every lane, added up left to right as the one-value path does.
[[gnu::target("avx2")]] inline __m256d Row(const FourDoubles& v, __m256d m1, __m256d m2,
                                           __m256d m3) {
  return _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(v.x, m1), _mm256_mul_pd(v.y, m2)),
                       _mm256_mul_pd(v.z, m3));
}

// ((q + x m1) + y m2) + z m3 in every lane.
[[gnu::target("avx2")]] inline __m256d Row(__m256d q, const FourDoubles& v, __m256d m1, __m256d m2,
                                           __m256d m3) {
  return _mm256_add_pd(
      _mm256_add_pd(_mm256_add_pd(q, _mm256_mul_pd(v.x, m1)), _mm256_mul_pd(v.y, m2)),
      _mm256_mul_pd(v.z, m3));
}

// Items i, i + 4, ... of count turned by m (with q added where a position is given), from
// load(i) into store(i, x, y, z), up to the first batch of four that is not proven exact or
// leaves 16 bits; gives how many were stored. A direction adds no zero position first: a zero
// sum's sign is all that could change, and no rounding depends on it.
template <bool Positioned, typename Load, typename Store>
[[gnu::target("avx2")]] inline int Rotate(const FastRotation& m, const Vec3i& q, int count,
                                          const Load& load, const Store& store) {
  constexpr double NearTie = 0x1p-30;  // RotatedInDouble's distance
  const __m256d m11 = _mm256_set1_pd(m.m11), m12 = _mm256_set1_pd(m.m12),
                m13 = _mm256_set1_pd(m.m13), m21 = _mm256_set1_pd(m.m21),
                m22 = _mm256_set1_pd(m.m22), m23 = _mm256_set1_pd(m.m23),
                m31 = _mm256_set1_pd(m.m31), m32 = _mm256_set1_pd(m.m32),
                m33 = _mm256_set1_pd(m.m33);
  const __m256d qx = _mm256_set1_pd(q.x), qy = _mm256_set1_pd(q.y), qz = _mm256_set1_pd(q.z);
  int done = 0;
  for (; done + 4 <= count; done += 4) {
    const FourDoubles v = DoublesOf(load(done));
    __m256d sx, sy, sz;
    if constexpr (Positioned) {
      sx = Row(qx, v, m11, m12, m13), sy = Row(qy, v, m21, m22, m23),
      sz = Row(qz, v, m31, m32, m33);
    } else {
      sx = Row(v, m11, m12, m13), sy = Row(v, m21, m22, m23), sz = Row(v, m31, m32, m33);
    }
    const __m256d rx = Integral(sx), ry = Integral(sy), rz = Integral(sz);
    const __m256d distance =
        _mm256_max_pd(_mm256_max_pd(Distance(sx, rx), Distance(sy, ry)), Distance(sz, rz));
    const __m128i x = _mm256_cvtpd_epi32(rx), y = _mm256_cvtpd_epi32(ry),
                  z = _mm256_cvtpd_epi32(rz);
    if (!Decided(distance, NearTie) || !Fit16(x, y, z)) break;
    store(done, x, y, z);
  }
  return done;
}

}  // namespace

[[gnu::target("avx2")]] int RotateFourAtOnce(const FastRotation& m, const Vec3i& q,
                                             const Vec3i* from, Vec3i* into, int count) {
  return Rotate<true>(
      m, q, count, [&](int k) __attribute__((target("avx2"))) { return LoadFour(from + k); },
      [&](int k, __m128i x, __m128i y, __m128i z)
          __attribute__((target("avx2"))) { StoreFour(into + k, x, y, z); });
}

[[gnu::target("avx2")]] int RotateNormalsFourAtOnce(const FastRotation& m, Face* faces, int count) {
  return Rotate<false>(
      m, Vec3i{0, 0, 0},
      count, [&](int k) __attribute__((target("avx2"))) { return LoadNormals(faces + k); },
      [&](int k, __m128i x, __m128i y, __m128i z)
          __attribute__((target("avx2"))) { StoreNormals(faces + k, x, y, z); });
}

[[gnu::target("avx2")]] int ProjectFourAtOnce(const Vec3i* rotated, ScreenPoint* screen, int eyeZ,
                                              int count) {
  constexpr double NearTie = 0x1p-20;  // QuotientInDouble's distance
  const __m256d scale = _mm256_set1_pd(FocalLength);
  const __m128i eye = _mm_set1_epi32(eyeZ);
  int done = 0;
  for (; done + 4 <= count; done += 4) {
    const Four r = LoadFour(rotated + done);
    const __m128i divisor = _mm_add_epi32(r.z, eye);
    const __m256d d = _mm256_cvtepi32_pd(divisor);
    const __m256d a = _mm256_mul_pd(_mm256_cvtepi32_pd(r.x), scale);
    const __m256d b =
        _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_sub_epi32(_mm_setzero_si128(), r.y)), scale);
    const __m256d qx = _mm256_div_pd(a, d), qy = _mm256_div_pd(b, d);
    const __m256d rx = Integral(qx), ry = Integral(qy);
    // The screen position is the centre plus the rounded quotient. The divisor and the positions
    // must fit 16 bits; a divisor of 0 gives infinite or NaN quotients, which are neither decided
    // nor converted into 16 bits.
    const __m128i x = _mm_add_epi32(_mm256_cvtpd_epi32(rx), _mm_set1_epi32(ScreenCentreX));
    const __m128i y = _mm_add_epi32(_mm256_cvtpd_epi32(ry), _mm_set1_epi32(ScreenCentreY));
    if (!Decided(_mm256_max_pd(Distance(qx, rx), Distance(qy, ry)), NearTie) ||
        !Fit16(divisor, x, y))
      break;
    const __m128i xy = _mm_packs_epi32(x, y);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(screen + done),
                     _mm_unpacklo_epi16(xy, _mm_srli_si128(xy, 8)));
  }
  return done;
}

bool TransformHasAvx2() {
  // The features are read by a constructor, which may not have run yet for another one.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

#endif
