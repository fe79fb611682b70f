// The SSE2 level, the baseline of x86-64: compiled with -msse2 (fast/levels.cmake), which every
// x86-64 processor has.
#define FACETOR_LEVEL sse2
#include <cstddef>
#include <cstdint>

#include "fast/portable/mask_sort.h"
#include "fast/x86/flat_walk.h"
#include "fast/x86/gouraud_spans.h"
#include "fast/x86/gouraud_walk.h"
#include "fast/x86/intrinsics.h"
#include "fast/x86/levels.h"
#include "fast/x86/transform_lanes.h"

namespace fast::sse2 {

namespace {

// Two lanes of doubles; the integers in the low two 32-bit lanes of a register, the vectors read
// and written one at a time.
struct Lanes {
  static constexpr int Width = 2;
  using Doubles = __m128d;
  using Ints = __m128i;
  struct Vectors {
    Ints x, y, z;
  };

  static Doubles Splat(double v) { return _mm_set1_pd(v); }
  static Doubles Add(Doubles a, Doubles b) { return _mm_add_pd(a, b); }
  static Doubles Sub(Doubles a, Doubles b) { return _mm_sub_pd(a, b); }
  static Doubles Mul(Doubles a, Doubles b) { return _mm_mul_pd(a, b); }
  static Doubles Div(Doubles a, Doubles b) { return _mm_div_pd(a, b); }
  static Doubles Max(Doubles a, Doubles b) { return _mm_max_pd(a, b); }
  static Doubles Abs(Doubles a) { return _mm_andnot_pd(_mm_set1_pd(-0.0), a); }
  static Doubles ToDoubles(Ints v) { return _mm_cvtepi32_pd(v); }
  static Ints ToInts(Doubles v) { return _mm_cvtpd_epi32(v); }
  static Ints SplatInt(int v) { return _mm_set1_epi32(v); }
  static Ints AddInts(Ints a, Ints b) { return _mm_add_epi32(a, b); }
  static Ints SubInts(Ints a, Ints b) { return _mm_sub_epi32(a, b); }
  static bool Below(Doubles d, double bound) {
    return _mm_movemask_pd(_mm_cmplt_pd(d, _mm_set1_pd(bound))) == 3;
  }
  // Adding 32768 leaves a 16-bit value in 0..65535, with no bit above the lowest sixteen.
  static bool Fit16(Ints a, Ints b, Ints c) {
    const __m128i bias = _mm_set1_epi32(32768);
    const __m128i all = _mm_or_si128(_mm_or_si128(_mm_add_epi32(a, bias), _mm_add_epi32(b, bias)),
                                     _mm_add_epi32(c, bias));
    const __m128i high = _mm_and_si128(all, _mm_set1_epi32(~0xFFFF));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(high, _mm_setzero_si128())) == 0xFFFF;
  }

  static Vectors Of(const Vec3i& a, const Vec3i& b) {
    return {_mm_setr_epi32(a.x, b.x, 0, 0), _mm_setr_epi32(a.y, b.y, 0, 0),
            _mm_setr_epi32(a.z, b.z, 0, 0)};
  }
  static Vectors Load(const Vec3i* v) { return Of(v[0], v[1]); }
  static Vectors LoadNormals(const Face* faces) { return Of(faces[0].normal, faces[1].normal); }

  // The low two lanes as 32-bit integers.
  struct Two {
    alignas(16) std::int32_t lane[4];
  };
  static Two TwoOf(Ints v) {
    Two two;
    _mm_store_si128(reinterpret_cast<__m128i*>(two.lane), v);
    return two;
  }
  // Vector k of the lanes.
  static Vec3i At(const Two& x, const Two& y, const Two& z, int k) {
    return {static_cast<std::int16_t>(x.lane[k]), static_cast<std::int16_t>(y.lane[k]),
            static_cast<std::int16_t>(z.lane[k])};
  }
  static void Store(Vec3i* v, Ints x, Ints y, Ints z) {
    const Two lx = TwoOf(x), ly = TwoOf(y), lz = TwoOf(z);
    for (int k = 0; k < 2; ++k) v[k] = At(lx, ly, lz, k);
  }
  static void StoreNormals(Face* faces, Ints x, Ints y, Ints z) {
    const Two lx = TwoOf(x), ly = TwoOf(y), lz = TwoOf(z);
    for (int k = 0; k < 2; ++k) faces[k].rotatedNormal = At(lx, ly, lz, k);
  }
  static void StoreScreen(ScreenPoint* screen, Ints x, Ints y) {
    const Two lx = TwoOf(x), ly = TwoOf(y);
    for (int k = 0; k < 2; ++k)
      screen[k] = {static_cast<std::int16_t>(lx.lane[k]), static_cast<std::int16_t>(ly.lane[k])};
  }
};

// The sort's masks from 16-byte compares of the keys, eight a register.
struct Keys {
  // The loads below take four entries to sixteen bytes, the key in the high half of each.
  static_assert(sizeof(DrawEntry) == 4 && offsetof(DrawEntry, depth) == 2);

  // The keys of the eight entries from list on, each entry one 32-bit lane with its key in the
  // high half.
  static __m128i KeysOfEight(const DrawEntry* list) {
    const __m128i a = _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(list)), 16);
    const __m128i b =
        _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(list + 4)), 16);
    return _mm_packs_epi32(a, b);
  }

  static Masks Eight(const DrawEntry* list, std::int16_t pivot) {
    const __m128i p = _mm_set1_epi16(pivot);
    const __m128i keys = KeysOfEight(list);
    const auto less = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_packs_epi16(_mm_cmplt_epi16(keys, p), _mm_cmpgt_epi16(keys, p))));
    return {~less & 0xff, ~less >> 8 & 0xff};
  }

  static Masks Sixteen(const DrawEntry* list, std::int16_t pivot) {
    const __m128i p = _mm_set1_epi16(pivot);
    const __m128i low = KeysOfEight(list);
    const __m128i high = KeysOfEight(list + 8);
    const auto less = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_packs_epi16(_mm_cmplt_epi16(low, p), _mm_cmplt_epi16(high, p))));
    const auto greater = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpgt_epi16(low, p), _mm_cmpgt_epi16(high, p))));
    return {~less & 0xffff, ~greater & 0xffff};
  }
};

// The flat fill's 16-byte blocks; SSE2 has no byte blend, so the mask chooses by and and xor.
struct Blocks {
  static constexpr int Width = 16;
  using Block = __m128i;
  static Block Fill(std::uint8_t colour) { return _mm_set1_epi8(static_cast<char>(colour)); }
  static Block Load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  static void Store(std::uint8_t* p, Block b) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), b);
  }
  static Block And(Block a, Block b) { return _mm_and_si128(a, b); }
  static Block Blend(Block old, Block fill, Block mask) {
    return _mm_xor_si128(old, _mm_and_si128(mask, _mm_xor_si128(old, fill)));
  }
};

// The Gouraud spans' eight 16-bit lanes, two registers to a 16-byte block.
struct Pixels {
  static constexpr int Width = 16;
  using Vector = __m128i;
  static Vector Splat(short v) { return _mm_set1_epi16(v); }
  static Vector Add(Vector a, Vector b) { return _mm_add_epi16(a, b); }
  static Vector Ramp(Vector step) {
    return _mm_mullo_epi16(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), step);
  }
  template <int Shift>
  static Vector ShiftLeft(Vector v) {
    return _mm_slli_epi16(v, Shift);
  }
  static __m128i Bytes(Vector lo, Vector hi) {
    return _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
  }
  static __m128i Sixteen(Vector v, Vector half) { return Bytes(v, Add(v, half)); }
  static void Store(std::uint8_t* p, __m128i bytes) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), bytes);
  }
};

}  // namespace

void SortDrawList(DrawEntry* list, int lo, int hi) {
  SortWithMasks<Keys>(list, lo, hi);
}

}  // namespace fast::sse2

#include "fast/x86/block_entries.h"
#include "fast/x86/lane_entries.h"
