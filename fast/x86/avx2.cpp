// The AVX2 level: compiled with -mavx2 (fast/levels.cmake), run only where the processor has it.
#define FACETOR_LEVEL avx2
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fast/x86/flat_walk.h"
#include "fast/x86/gouraud_spans.h"
#include "fast/x86/gouraud_walk.h"
#include "fast/x86/intrinsics.h"
#include "fast/x86/levels.h"
#include "fast/x86/transform_lanes.h"

namespace fast::avx2 {

namespace {

// Four lanes of doubles; the integers in the four 32-bit lanes of a 16-byte register.
struct Lanes {
  static constexpr int Width = 4;
  using Doubles = __m256d;
  using Ints = __m128i;
  struct Vectors {
    Ints x, y, z;
  };

  static Doubles Splat(double v) { return _mm256_set1_pd(v); }
  static Doubles Add(Doubles a, Doubles b) { return _mm256_add_pd(a, b); }
  static Doubles Sub(Doubles a, Doubles b) { return _mm256_sub_pd(a, b); }
  static Doubles Mul(Doubles a, Doubles b) { return _mm256_mul_pd(a, b); }
  static Doubles Div(Doubles a, Doubles b) { return _mm256_div_pd(a, b); }
  static Doubles Max(Doubles a, Doubles b) { return _mm256_max_pd(a, b); }
  static Doubles Abs(Doubles a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
  static Doubles ToDoubles(Ints v) { return _mm256_cvtepi32_pd(v); }
  static Ints ToInts(Doubles v) { return _mm256_cvtpd_epi32(v); }
  static Ints SplatInt(int v) { return _mm_set1_epi32(v); }
  static Ints AddInts(Ints a, Ints b) { return _mm_add_epi32(a, b); }
  static Ints SubInts(Ints a, Ints b) { return _mm_sub_epi32(a, b); }
  static bool Below(Doubles d, double bound) {
    return _mm256_movemask_pd(_mm256_cmp_pd(d, _mm256_set1_pd(bound), _CMP_LT_OQ)) == 0xF;
  }
  // Adding 32768 leaves a 16-bit value in 0..65535, with no bit above the lowest sixteen.
  static bool Fit16(Ints a, Ints b, Ints c) {
    const __m128i bias = _mm_set1_epi32(32768);
    const __m128i all = _mm_or_si128(_mm_or_si128(_mm_add_epi32(a, bias), _mm_add_epi32(b, bias)),
                                     _mm_add_epi32(c, bias));
    return _mm_testz_si128(all, _mm_set1_epi32(~0xFFFF));
  }

  // The 16-bit words of a register at the given places, each moved into the upper half of a
  // 32-bit lane (-1: none), for an arithmetic shift to widen with its sign.
  static __m128i Words(__m128i from, int a, int b, int c, int d) {
    const auto bytes = [](int w) { return w < 0 ? -1 : (2 * w) | ((2 * w + 1) << 8); };
    const auto lane = [&](int w) { return static_cast<int>((bytes(w) << 16) | 0x8080); };
    return _mm_shuffle_epi8(from, _mm_setr_epi32(lane(a), lane(b), lane(c), lane(d)));
  }

  // Four vectors stored one after the other (24 bytes). The two loads cover words 0..7 and
  // 4..11 of the twelve and nothing past them.
  static Vectors Load(const Vec3i* v) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(v);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 8));
    const auto widen = [](__m128i head, __m128i tail) {
      return _mm_srai_epi32(_mm_or_si128(head, tail), 16);
    };
    return {widen(Words(a, 0, 3, 6, -1), Words(b, -1, -1, -1, 5)),
            widen(Words(a, 1, 4, 7, -1), Words(b, -1, -1, -1, 6)),
            widen(Words(a, 2, 5, -1, -1), Words(b, -1, -1, 4, 7))};
  }

  // The normals of four consecutive faces. Each is read with the two bytes after it, which lie
  // in the same face.
  static_assert(offsetof(Face, normal) + 8 <= sizeof(Face));
  static Vectors LoadNormals(const Face* faces) {
    const auto normal = [&](int k) {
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

  // Four vectors of 16-bit lanes into consecutive places (24 bytes).
  static void Store(Vec3i* v, Ints x, Ints y, Ints z) {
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

  // Four vectors of 16-bit lanes into the rotated normals of four consecutive faces.
  static void StoreNormals(Face* faces, Ints x, Ints y, Ints z) {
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

  static void StoreScreen(ScreenPoint* screen, Ints x, Ints y) {
    const __m128i xy = _mm_packs_epi32(x, y);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(screen),
                     _mm_unpacklo_epi16(xy, _mm_srli_si128(xy, 8)));
  }
};

// The flat fill's 32-byte blocks.
struct Blocks {
  static constexpr int Width = 32;
  using Block = __m256i;
  static Block Fill(std::uint8_t colour) { return _mm256_set1_epi8(static_cast<char>(colour)); }
  static Block Load(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  static void Store(std::uint8_t* p, Block b) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), b);
  }
  static Block And(Block a, Block b) { return _mm256_and_si256(a, b); }
  static Block Blend(Block old, Block fill, Block mask) {
    return _mm256_blendv_epi8(old, fill, mask);
  }
};

// The Gouraud spans' sixteen 16-bit lanes, two registers to a 32-byte block.
struct Pixels {
  static constexpr int Width = 32;
  using Vector = __m256i;
  static Vector Splat(short v) { return _mm256_set1_epi16(v); }
  static Vector Add(Vector a, Vector b) { return _mm256_add_epi16(a, b); }
  static Vector Ramp(Vector step) {
    return _mm256_mullo_epi16(
        _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15), step);
  }
  template <int Shift>
  static Vector ShiftLeft(Vector v) {
    return _mm256_slli_epi16(v, Shift);
  }
  // The pack works within 128-bit halves, and the permutation puts its quarters back in order.
  static __m256i Bytes(Vector lo, Vector hi) {
    const __m256i packed = _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8));
    return _mm256_permute4x64_epi64(packed, 0xD8);
  }
  static __m128i Sixteen(Vector v, Vector) {
    return _mm_packus_epi16(_mm_srli_epi16(_mm256_castsi256_si128(v), 8),
                            _mm_srli_epi16(_mm256_extracti128_si256(v, 1), 8));
  }
  static void Store(std::uint8_t* p, __m256i bytes) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), bytes);
  }
};

}  // namespace

}  // namespace fast::avx2

#include "fast/x86/block_entries.h"
#include "fast/x86/lane_entries.h"
