// The rotation and the projection in double, two, four or eight values at a time. Every lane's
// products, sums and quotients are the one-value path's, in its order, and each is rounded by
// adding and taking away 1.5 * 2^52, which gives an integer neighbour in the current rounding mode,
// as lrint does; the same distance test then proves it the nearest and the extended one.
#include "geometry/transform_lanes.h"

#if FACETOR_TRANSFORM_LANES

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "facts/facts.h"
#include "runtime/processor.h"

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
    if (!Decided(distance, RotationNearTie) || !Fit16(x, y, z)) break;
    store(done, x, y, z);
  }
  return done;
}

[[gnu::target("avx2")]] int Avx2Rotate(const FastRotation& m, const Vec3i& q, const Vec3i* from,
                                       Vec3i* into, int count) {
  return Rotate<true>(
      m, q, count, [&](int k) __attribute__((target("avx2"))) { return LoadFour(from + k); },
      [&](int k, __m128i x, __m128i y, __m128i z)
          __attribute__((target("avx2"))) { StoreFour(into + k, x, y, z); });
}

[[gnu::target("avx2")]] int Avx2RotateNormals(const FastRotation& m, Face* faces, int count) {
  return Rotate<false>(
      m, Vec3i{0, 0, 0},
      count, [&](int k) __attribute__((target("avx2"))) { return LoadNormals(faces + k); },
      [&](int k, __m128i x, __m128i y, __m128i z)
          __attribute__((target("avx2"))) { StoreNormals(faces + k, x, y, z); });
}

[[gnu::target("avx2")]] int Avx2Project(const Vec3i* rotated, ScreenPoint* screen, int eyeZ,
                                        int count) {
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
    if (!Decided(_mm256_max_pd(Distance(qx, rx), Distance(qy, ry)), QuotientNearTie) ||
        !Fit16(divisor, x, y))
      break;
    const __m128i xy = _mm_packs_epi32(x, y);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(screen + done),
                     _mm_unpacklo_epi16(xy, _mm_srli_si128(xy, 8)));
  }
  return done;
}

// Two lanes by SSE2, the baseline of x86-64: the same steps, the vectors read and written one at
// a time.

// Whether both 32-bit lanes of the low halves of a, b and c lie in -32768..32767 (the high
// halves, zero, do too).
inline bool Fit16x2(__m128i a, __m128i b, __m128i c) {
  const __m128i bias = _mm_set1_epi32(32768);
  const __m128i all = _mm_or_si128(_mm_or_si128(_mm_add_epi32(a, bias), _mm_add_epi32(b, bias)),
                                   _mm_add_epi32(c, bias));
  const __m128i high = _mm_and_si128(all, _mm_set1_epi32(~0xFFFF));
  return _mm_movemask_epi8(_mm_cmpeq_epi32(high, _mm_setzero_si128())) == 0xFFFF;
}

// The integer neighbour of both lanes, and whether both distances to it prove it the nearest.
inline __m128d Integral2(__m128d value) {
  const __m128d shift = _mm_set1_pd(RoundingShift);
  return _mm_sub_pd(_mm_add_pd(value, shift), shift);
}
inline __m128d Distance2(__m128d value, __m128d integral) {
  return _mm_andnot_pd(_mm_set1_pd(-0.0), _mm_sub_pd(value, integral));
}
inline bool Decided2(__m128d distance, double nearTie) {
  return _mm_movemask_pd(_mm_cmplt_pd(distance, _mm_set1_pd(0.5 - nearTie))) == 3;
}

// Two 32-bit integers as two doubles, exactly.
inline __m128d Doubles2(int a, int b) {
  return _mm_cvtepi32_pd(_mm_setr_epi32(a, b, 0, 0));
}

// The low two lanes as 32-bit integers.
struct Ints2 {
  alignas(16) std::int32_t lane[4];
};
inline Ints2 IntsOf2(__m128i v) {
  Ints2 ints;
  _mm_store_si128(reinterpret_cast<__m128i*>(ints.lane), v);
  return ints;
}

// As Rotate, two items at a time: from(i) and into(i) give item i's vector and its place.
template <bool Positioned, typename From, typename Into>
inline int Rotate2(const FastRotation& m, const Vec3i& q, int count, const From& from,
                   const Into& into) {
  const __m128d m11 = _mm_set1_pd(m.m11), m12 = _mm_set1_pd(m.m12), m13 = _mm_set1_pd(m.m13),
                m21 = _mm_set1_pd(m.m21), m22 = _mm_set1_pd(m.m22), m23 = _mm_set1_pd(m.m23),
                m31 = _mm_set1_pd(m.m31), m32 = _mm_set1_pd(m.m32), m33 = _mm_set1_pd(m.m33);
  const __m128d qx = _mm_set1_pd(q.x), qy = _mm_set1_pd(q.y), qz = _mm_set1_pd(q.z);
  // ((q + x m1) + y m2) + z m3, or (x m1 + y m2) + z m3, added up left to right.
  const auto row = [](__m128d q, __m128d x, __m128d y, __m128d z, __m128d m1, __m128d m2,
                      __m128d m3) {
    const __m128d first = Positioned ? _mm_add_pd(q, _mm_mul_pd(x, m1)) : _mm_mul_pd(x, m1);
    return _mm_add_pd(_mm_add_pd(first, _mm_mul_pd(y, m2)), _mm_mul_pd(z, m3));
  };
  int done = 0;
  for (; done + 2 <= count; done += 2) {
    const Vec3i& a = from(done);
    const Vec3i& b = from(done + 1);
    const __m128d x = Doubles2(a.x, b.x), y = Doubles2(a.y, b.y), z = Doubles2(a.z, b.z);
    const __m128d sx = row(qx, x, y, z, m11, m12, m13), sy = row(qy, x, y, z, m21, m22, m23),
                  sz = row(qz, x, y, z, m31, m32, m33);
    const __m128d rx = Integral2(sx), ry = Integral2(sy), rz = Integral2(sz);
    const __m128d distance =
        _mm_max_pd(_mm_max_pd(Distance2(sx, rx), Distance2(sy, ry)), Distance2(sz, rz));
    const __m128i ix = _mm_cvtpd_epi32(rx), iy = _mm_cvtpd_epi32(ry), iz = _mm_cvtpd_epi32(rz);
    if (!Decided2(distance, RotationNearTie) || !Fit16x2(ix, iy, iz)) break;
    const Ints2 lx = IntsOf2(ix), ly = IntsOf2(iy), lz = IntsOf2(iz);
    for (int k = 0; k < 2; ++k)
      into(done + k) = {static_cast<std::int16_t>(lx.lane[k]),
                        static_cast<std::int16_t>(ly.lane[k]),
                        static_cast<std::int16_t>(lz.lane[k])};
  }
  return done;
}

int Sse2Rotate(const FastRotation& m, const Vec3i& q, const Vec3i* from, Vec3i* into, int count) {
  return Rotate2<true>(
      m, q, count, [&](int k) -> const Vec3i& { return from[k]; },
      [&](int k) -> Vec3i& { return into[k]; });
}

int Sse2RotateNormals(const FastRotation& m, Face* faces, int count) {
  return Rotate2<false>(
      m, Vec3i{0, 0, 0}, count, [&](int k) -> const Vec3i& { return faces[k].normal; },
      [&](int k) -> Vec3i& { return faces[k].rotatedNormal; });
}

int Sse2Project(const Vec3i* rotated, ScreenPoint* screen, int eyeZ, int count) {
  const __m128d scale = _mm_set1_pd(FocalLength);
  int done = 0;
  for (; done + 2 <= count; done += 2) {
    const Vec3i* r = rotated + done;
    const int d0 = r[0].z + eyeZ, d1 = r[1].z + eyeZ;
    const __m128d d = Doubles2(d0, d1);
    const __m128d a = _mm_mul_pd(Doubles2(r[0].x, r[1].x), scale);
    const __m128d b = _mm_mul_pd(Doubles2(-r[0].y, -r[1].y), scale);
    const __m128d qx = _mm_div_pd(a, d), qy = _mm_div_pd(b, d);
    const __m128d rx = Integral2(qx), ry = Integral2(qy);
    const __m128i x = _mm_add_epi32(_mm_cvtpd_epi32(rx), _mm_set1_epi32(ScreenCentreX));
    const __m128i y = _mm_add_epi32(_mm_cvtpd_epi32(ry), _mm_set1_epi32(ScreenCentreY));
    if (!Decided2(_mm_max_pd(Distance2(qx, rx), Distance2(qy, ry)), QuotientNearTie) ||
        !Fit16x2(_mm_setr_epi32(d0, d1, 0, 0), x, y))
      break;
    const Ints2 lx = IntsOf2(x), ly = IntsOf2(y);
    for (int k = 0; k < 2; ++k)
      screen[done + k] = {static_cast<std::int16_t>(lx.lane[k]),
                          static_cast<std::int16_t>(ly.lane[k])};
  }
  return done;
}

// Eight lanes by AVX-512: the same steps, the 16-bit words of eight vectors moved in and out of
// their places by one permutation each, and the loads and stores masked to the 24 words.

// The x, y and z of eight vectors, each as eight 32-bit lanes.
struct Eight {
  __m256i x, y, z;
};

// Places of the x words of eight vectors held 3 words apart (the y and z words follow them),
// and of eight normals read with the word after each (4 words apart).
alignas(64) constexpr std::int16_t Packed[32] = {0,  3,  6,  9,  12, 15, 18, 21, 1,  4,  7,
                                                 10, 13, 16, 19, 22, 2,  5,  8,  11, 14, 17,
                                                 20, 23, 0,  0,  0,  0,  0,  0,  0,  0};
alignas(64) constexpr std::int16_t Spaced[32] = {0,  4,  8,  12, 16, 20, 24, 28, 1,  5,  9,
                                                 13, 17, 21, 25, 29, 2,  6,  10, 14, 18, 22,
                                                 26, 30, 0,  0,  0,  0,  0,  0,  0,  0};
// The inverse of Packed: word 3k + c of eight vectors from word 8c + k of x, y and z.
alignas(64) constexpr std::int16_t Unpacked[32] = {0,  8,  16, 1,  9, 17, 2,  10, 18, 3,  11,
                                                   19, 4,  12, 20, 5, 13, 21, 6,  14, 22, 7,
                                                   15, 23, 0,  0,  0, 0,  0,  0,  0,  0};
// x y z of face k in words 4k..4k + 2 from word 8c + k of x, y and z: the inverse of Spaced.
alignas(64) constexpr std::int16_t Spread[32] = {0,  8, 16, 0,  1,  9, 17, 0,  2,  10, 18,
                                                 0,  3, 11, 19, 0,  4, 12, 20, 0,  5,  13,
                                                 21, 0, 6,  14, 22, 0, 7,  15, 23, 0};
// x0 y0 x1 y1 ... from x0..x7 y0..y7.
alignas(32) constexpr std::int16_t Paired[16] = {0, 8,  1, 9,  2, 10, 3, 11,
                                                 4, 12, 5, 13, 6, 14, 7, 15};

constexpr __mmask32 Words24 = 0xFFFFFF;

[[gnu::target(FACETOR_AVX512)]] inline __m512i Index(const std::int16_t (&places)[32]) {
  return _mm512_load_si512(places);
}

// The x, y and z words of eight vectors at the places given, widened to 32 bits.
[[gnu::target(FACETOR_AVX512)]] inline Eight Widened(__m512i words,
                                                     const std::int16_t (&places)[32]) {
  const __m512i xyz = _mm512_permutexvar_epi16(Index(places), words);
  const __m512i xy = _mm512_cvtepi16_epi32(_mm512_castsi512_si256(xyz));
  return {_mm512_castsi512_si256(xy), _mm512_extracti64x4_epi64(xy, 1),
          _mm256_cvtepi16_epi32(_mm512_extracti32x4_epi32(xyz, 2))};
}

// Eight vectors stored one after the other (48 bytes), as lanes.
[[gnu::target(FACETOR_AVX512)]] inline Eight LoadEight(const Vec3i* v) {
  return Widened(_mm512_maskz_loadu_epi16(Words24, v), Packed);
}

// The x, y and z lanes of eight vectors as 16-bit words, eight of each.
[[gnu::target(FACETOR_AVX512)]] inline __m512i Narrowed(__m256i x, __m256i y, __m256i z) {
  const __m256i xy = _mm512_cvtepi32_epi16(_mm512_inserti64x4(_mm512_castsi256_si512(x), y, 1));
  return _mm512_inserti64x4(_mm512_castsi256_si512(xy),
                            _mm256_castsi128_si256(_mm256_cvtepi32_epi16(z)), 1);
}

// Eight vectors of lanes into consecutive places (48 bytes).
[[gnu::target(FACETOR_AVX512)]] inline void StoreEight(Vec3i* v, __m256i x, __m256i y, __m256i z) {
  _mm512_mask_storeu_epi16(v, Words24,
                           _mm512_permutexvar_epi16(Index(Unpacked), Narrowed(x, y, z)));
}

// The normals of eight consecutive faces, as lanes; each is read with the two bytes after it,
// which lie in the same face.
[[gnu::target(FACETOR_AVX512)]] inline Eight LoadEightNormals(const Face* faces) {
  const auto pair = [&](int k) __attribute__((target(FACETOR_AVX512))) {
    const auto normal = [&](int j) __attribute__((target(FACETOR_AVX512))) {
      return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(
          reinterpret_cast<const unsigned char*>(faces + j) + offsetof(Face, normal)));
    };
    return _mm_unpacklo_epi64(normal(k), normal(k + 1));
  };
  const __m256i lo = _mm256_inserti128_si256(_mm256_castsi128_si256(pair(0)), pair(2), 1);
  const __m256i hi = _mm256_inserti128_si256(_mm256_castsi128_si256(pair(4)), pair(6), 1);
  return Widened(_mm512_inserti64x4(_mm512_castsi256_si512(lo), hi, 1), Spaced);
}

// Eight vectors of lanes into the rotated normals of eight consecutive faces.
[[gnu::target(FACETOR_AVX512)]] inline void StoreEightNormals(Face* faces, __m256i x, __m256i y,
                                                              __m256i z) {
  const __m512i spread = _mm512_permutexvar_epi16(Index(Spread), Narrowed(x, y, z));
  // Each face's three words by a masked store: the second of a register's two faces is stored
  // from 8 bytes before its place, which lie in the same face.
  static_assert(offsetof(Face, rotatedNormal) >= 8);
  const auto store = [&](int k, __m128i two) __attribute__((target(FACETOR_AVX512))) {
    auto* second = reinterpret_cast<unsigned char*>(&faces[k + 1].rotatedNormal);
    _mm_mask_storeu_epi16(&faces[k].rotatedNormal, 0x07, two);
    _mm_mask_storeu_epi16(second - 8, 0x70, two);
  };
  store(0, _mm512_castsi512_si128(spread));
  store(2, _mm512_extracti32x4_epi32(spread, 1));
  store(4, _mm512_extracti32x4_epi32(spread, 2));
  store(6, _mm512_extracti32x4_epi32(spread, 3));
}

// Whether every lane's distance proves its integer the nearest and the extended one.
[[gnu::target(FACETOR_AVX512)]] inline bool Decided8(__m512d distance, double nearTie) {
  return _mm512_cmp_pd_mask(distance, _mm512_set1_pd(0.5 - nearTie), _CMP_LT_OQ) == 0xFF;
}

// Whether every 32-bit lane of a, b and c lies in -32768..32767.
[[gnu::target(FACETOR_AVX512)]] inline bool Fit16x8(__m256i a, __m256i b, __m256i c) {
  const __m256i bias = _mm256_set1_epi32(32768);
  const __m256i all =
      _mm256_or_si256(_mm256_or_si256(_mm256_add_epi32(a, bias), _mm256_add_epi32(b, bias)),
                      _mm256_add_epi32(c, bias));
  return _mm256_testz_si256(all, _mm256_set1_epi32(~0xFFFF));
}

// The integer neighbour, and the distance to it, as Integral and Distance.
[[gnu::target(FACETOR_AVX512)]] inline __m512d Integral8(__m512d value) {
  const __m512d shift = _mm512_set1_pd(RoundingShift);
  return _mm512_sub_pd(_mm512_add_pd(value, shift), shift);
}
[[gnu::target(FACETOR_AVX512)]] inline __m512d Distance8(__m512d value, __m512d integral) {
  return _mm512_abs_pd(_mm512_sub_pd(value, integral));
}

// ((q + x m1) + y m2) + z m3, or (x m1 + y m2) + z m3, added up left to right in every lane.
template <bool Positioned>
[[gnu::target(FACETOR_AVX512)]] inline __m512d Row8(__m512d q, __m512d x, __m512d y, __m512d z,
                                                    __m512d m1, __m512d m2, __m512d m3) {
  const __m512d first = Positioned ? _mm512_add_pd(q, _mm512_mul_pd(x, m1)) : _mm512_mul_pd(x, m1);
  return _mm512_add_pd(_mm512_add_pd(first, _mm512_mul_pd(y, m2)), _mm512_mul_pd(z, m3));
}

// As Rotate, eight items at a time.
template <bool Positioned, typename Load, typename Store>
[[gnu::target(FACETOR_AVX512)]] inline int Rotate8(const FastRotation& m, const Vec3i& q, int count,
                                                   const Load& load, const Store& store) {
  const __m512d m11 = _mm512_set1_pd(m.m11), m12 = _mm512_set1_pd(m.m12),
                m13 = _mm512_set1_pd(m.m13), m21 = _mm512_set1_pd(m.m21),
                m22 = _mm512_set1_pd(m.m22), m23 = _mm512_set1_pd(m.m23),
                m31 = _mm512_set1_pd(m.m31), m32 = _mm512_set1_pd(m.m32),
                m33 = _mm512_set1_pd(m.m33);
  const __m512d qx = _mm512_set1_pd(q.x), qy = _mm512_set1_pd(q.y), qz = _mm512_set1_pd(q.z);
  int done = 0;
  for (; done + 8 <= count; done += 8) {
    const Eight v = load(done);
    const __m512d x = _mm512_cvtepi32_pd(v.x), y = _mm512_cvtepi32_pd(v.y),
                  z = _mm512_cvtepi32_pd(v.z);
    const __m512d sx = Row8<Positioned>(qx, x, y, z, m11, m12, m13),
                  sy = Row8<Positioned>(qy, x, y, z, m21, m22, m23),
                  sz = Row8<Positioned>(qz, x, y, z, m31, m32, m33);
    const __m512d rx = Integral8(sx), ry = Integral8(sy), rz = Integral8(sz);
    const __m512d distance =
        _mm512_max_pd(_mm512_max_pd(Distance8(sx, rx), Distance8(sy, ry)), Distance8(sz, rz));
    const __m256i ix = _mm512_cvtpd_epi32(rx), iy = _mm512_cvtpd_epi32(ry),
                  iz = _mm512_cvtpd_epi32(rz);
    if (!Decided8(distance, RotationNearTie) || !Fit16x8(ix, iy, iz)) break;
    store(done, ix, iy, iz);
  }
  return done;
}

[[gnu::target(FACETOR_AVX512)]] int Avx512Rotate(const FastRotation& m, const Vec3i& q,
                                                 const Vec3i* from, Vec3i* into, int count) {
  return Rotate8<true>(
      m, q,
      count, [&](int k) __attribute__((target(FACETOR_AVX512))) { return LoadEight(from + k); },
      [&](int k, __m256i x, __m256i y, __m256i z)
          __attribute__((target(FACETOR_AVX512))) { StoreEight(into + k, x, y, z); });
}

[[gnu::target(FACETOR_AVX512)]] int Avx512RotateNormals(const FastRotation& m, Face* faces,
                                                        int count) {
  return Rotate8<false>(
      m, Vec3i{0, 0, 0}, count,
      [&](int k) __attribute__((target(FACETOR_AVX512))) { return LoadEightNormals(faces + k); },
      [&](int k, __m256i x, __m256i y, __m256i z)
          __attribute__((target(FACETOR_AVX512))) { StoreEightNormals(faces + k, x, y, z); });
}

[[gnu::target(FACETOR_AVX512)]] int Avx512Project(const Vec3i* rotated, ScreenPoint* screen,
                                                  int eyeZ, int count) {
  const __m512d scale = _mm512_set1_pd(FocalLength);
  const __m256i eye = _mm256_set1_epi32(eyeZ);
  int done = 0;
  for (; done + 8 <= count; done += 8) {
    const Eight r = LoadEight(rotated + done);
    const __m256i divisor = _mm256_add_epi32(r.z, eye);
    const __m512d d = _mm512_cvtepi32_pd(divisor);
    const __m512d a = _mm512_mul_pd(_mm512_cvtepi32_pd(r.x), scale);
    const __m512d b =
        _mm512_mul_pd(_mm512_cvtepi32_pd(_mm256_sub_epi32(_mm256_setzero_si256(), r.y)), scale);
    const __m512d qx = _mm512_div_pd(a, d), qy = _mm512_div_pd(b, d);
    const __m512d rx = Integral8(qx), ry = Integral8(qy);
    const __m256i x = _mm256_add_epi32(_mm512_cvtpd_epi32(rx), _mm256_set1_epi32(ScreenCentreX));
    const __m256i y = _mm256_add_epi32(_mm512_cvtpd_epi32(ry), _mm256_set1_epi32(ScreenCentreY));
    if (!Decided8(_mm512_max_pd(Distance8(qx, rx), Distance8(qy, ry)), QuotientNearTie) ||
        !Fit16x8(divisor, x, y))
      break;
    const __m256i xy = _mm512_cvtepi32_epi16(_mm512_inserti64x4(_mm512_castsi256_si512(x), y, 1));
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(screen + done),
        _mm256_permutexvar_epi16(_mm256_load_si256(reinterpret_cast<const __m256i*>(Paired)), xy));
  }
  return done;
}

}  // namespace

int RotateInLanes(DoubleLanes lanes, const FastRotation& m, const Vec3i& q, const Vec3i* from,
                  Vec3i* into, int count) {
  switch (lanes) {
    case DoubleLanes::Eight:
      return Avx512Rotate(m, q, from, into, count);
    case DoubleLanes::Four:
      return Avx2Rotate(m, q, from, into, count);
    case DoubleLanes::Two:
      return Sse2Rotate(m, q, from, into, count);
    default:
      return 0;
  }
}

int RotateNormalsInLanes(DoubleLanes lanes, const FastRotation& m, Face* faces, int count) {
  switch (lanes) {
    case DoubleLanes::Eight:
      return Avx512RotateNormals(m, faces, count);
    case DoubleLanes::Four:
      return Avx2RotateNormals(m, faces, count);
    case DoubleLanes::Two:
      return Sse2RotateNormals(m, faces, count);
    default:
      return 0;
  }
}

int ProjectInLanes(DoubleLanes lanes, const Vec3i* rotated, ScreenPoint* screen, int eyeZ,
                   int count) {
  switch (lanes) {
    case DoubleLanes::Eight:
      return Avx512Project(rotated, screen, eyeZ, count);
    case DoubleLanes::Four:
      return Avx2Project(rotated, screen, eyeZ, count);
    case DoubleLanes::Two:
      return Sse2Project(rotated, screen, eyeZ, count);
    default:
      return 0;
  }
}

#endif

DoubleLanes WidestDoubleLanes() {
#if FACETOR_TRANSFORM_LANES
  if (ProcessorHasAvx512()) return DoubleLanes::Eight;
  if (ProcessorHasAvx2()) return DoubleLanes::Four;
  return DoubleLanes::Two;
#else
  return DoubleLanes::One;
#endif
}
