// The AVX-512 level: compiled with -mavx512f -mavx512bw -mavx512vl -mbmi2 (fast/levels.cmake),
// run only where the processor has all four. Its fills go further than a wider register: a
// short span is one masked store, and the spans of sixteen rows are found at once.
#define FACETOR_LEVEL avx512
#include <cstddef>
#include <cstdint>

#include "fast/x86/flat_walk.h"
#include "fast/x86/gouraud_walk.h"
#include "fast/x86/intrinsics.h"
#include "fast/x86/levels.h"
#include "fast/x86/transform_lanes.h"

namespace fast::avx512 {

namespace {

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

inline __m512i Index(const std::int16_t (&places)[32]) {
  return _mm512_load_si512(places);
}

// The x, y and z words of eight vectors at the places given, widened to 32 bits.
inline Eight Widened(__m512i words, const std::int16_t (&places)[32]) {
  const __m512i xyz = _mm512_permutexvar_epi16(Index(places), words);
  const __m512i xy = _mm512_cvtepi16_epi32(_mm512_castsi512_si256(xyz));
  return {_mm512_castsi512_si256(xy), _mm512_extracti64x4_epi64(xy, 1),
          _mm256_cvtepi16_epi32(_mm512_extracti32x4_epi32(xyz, 2))};
}

// Eight vectors stored one after the other (48 bytes), as lanes.
inline Eight LoadEight(const Vec3i* v) {
  return Widened(_mm512_maskz_loadu_epi16(Words24, v), Packed);
}

// The x, y and z lanes of eight vectors as 16-bit words, eight of each.
inline __m512i Narrowed(__m256i x, __m256i y, __m256i z) {
  const __m256i xy = _mm512_cvtepi32_epi16(_mm512_inserti64x4(_mm512_castsi256_si512(x), y, 1));
  return _mm512_inserti64x4(_mm512_castsi256_si512(xy),
                            _mm256_castsi128_si256(_mm256_cvtepi32_epi16(z)), 1);
}

// Eight vectors of lanes into consecutive places (48 bytes).
inline void StoreEight(Vec3i* v, __m256i x, __m256i y, __m256i z) {
  _mm512_mask_storeu_epi16(v, Words24,
                           _mm512_permutexvar_epi16(Index(Unpacked), Narrowed(x, y, z)));
}

// The normals of eight consecutive faces, as lanes; each is read with the two bytes after it,
// which lie in the same face.
inline Eight LoadEightNormals(const Face* faces) {
  const auto pair = [&](int k) {
    const auto normal = [&](int j) {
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
inline void StoreEightNormals(Face* faces, __m256i x, __m256i y, __m256i z) {
  const __m512i spread = _mm512_permutexvar_epi16(Index(Spread), Narrowed(x, y, z));
  // Each face's three words by a masked store: the second of a register's two faces is stored
  // from 8 bytes before its place, which lie in the same face.
  static_assert(offsetof(Face, rotatedNormal) >= 8);
  const auto store = [&](int k, __m128i two) {
    auto* second = reinterpret_cast<unsigned char*>(&faces[k + 1].rotatedNormal);
    _mm_mask_storeu_epi16(&faces[k].rotatedNormal, 0x07, two);
    _mm_mask_storeu_epi16(second - 8, 0x70, two);
  };
  store(0, _mm512_castsi512_si128(spread));
  store(2, _mm512_extracti32x4_epi32(spread, 1));
  store(4, _mm512_extracti32x4_epi32(spread, 2));
  store(6, _mm512_extracti32x4_epi32(spread, 3));
}

// Eight lanes of doubles; the integers in the eight 32-bit lanes of a 32-byte register, the
// 16-bit words of eight vectors moved in and out of their places by one permutation each, and
// the loads and stores masked to the 24 words.
struct Lanes {
  static constexpr int Width = 8;
  using Doubles = __m512d;
  using Ints = __m256i;
  using Vectors = Eight;

  static Doubles Splat(double v) { return _mm512_set1_pd(v); }
  static Doubles Add(Doubles a, Doubles b) { return _mm512_add_pd(a, b); }
  static Doubles Sub(Doubles a, Doubles b) { return _mm512_sub_pd(a, b); }
  static Doubles Mul(Doubles a, Doubles b) { return _mm512_mul_pd(a, b); }
  static Doubles Div(Doubles a, Doubles b) { return _mm512_div_pd(a, b); }
  static Doubles Max(Doubles a, Doubles b) { return _mm512_max_pd(a, b); }
  static Doubles Abs(Doubles a) { return _mm512_abs_pd(a); }
  static Doubles ToDoubles(Ints v) { return _mm512_cvtepi32_pd(v); }
  static Ints ToInts(Doubles v) { return _mm512_cvtpd_epi32(v); }
  static Ints SplatInt(int v) { return _mm256_set1_epi32(v); }
  static Ints AddInts(Ints a, Ints b) { return _mm256_add_epi32(a, b); }
  static Ints SubInts(Ints a, Ints b) { return _mm256_sub_epi32(a, b); }
  static bool Below(Doubles d, double bound) {
    return _mm512_cmp_pd_mask(d, _mm512_set1_pd(bound), _CMP_LT_OQ) == 0xFF;
  }
  // Adding 32768 leaves a 16-bit value in 0..65535, with no bit above the lowest sixteen.
  static bool Fit16(Ints a, Ints b, Ints c) {
    const __m256i bias = _mm256_set1_epi32(32768);
    const __m256i all =
        _mm256_or_si256(_mm256_or_si256(_mm256_add_epi32(a, bias), _mm256_add_epi32(b, bias)),
                        _mm256_add_epi32(c, bias));
    return _mm256_testz_si256(all, _mm256_set1_epi32(~0xFFFF));
  }

  static Vectors Load(const Vec3i* v) { return LoadEight(v); }
  static Vectors LoadNormals(const Face* faces) { return LoadEightNormals(faces); }
  static void Store(Vec3i* v, Ints x, Ints y, Ints z) { StoreEight(v, x, y, z); }
  static void StoreNormals(Face* faces, Ints x, Ints y, Ints z) {
    StoreEightNormals(faces, x, y, z);
  }
  static void StoreScreen(ScreenPoint* screen, Ints x, Ints y) {
    const __m256i xy = _mm512_cvtepi32_epi16(_mm512_inserti64x4(_mm512_castsi256_si512(x), y, 1));
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(screen),
        _mm256_permutexvar_epi16(_mm256_load_si256(reinterpret_cast<const __m256i*>(Paired)), xy));
  }
};

// The ends of sixteen rows from row e.y + k on, one row a lane, as the single steps would leave
// them: each edge's multiple of its step wraps around 32 bits as the sum of as many steps does,
// and b takes as many s12 as rows from e.y lie above corner 2. first is clamped to 0..320 where
// clip is set, and count to 0 or more; masks gets each row's store mask where count is at most
// 64. Returns whether a row has more than 64 pixels.
template <typename Clip>
[[gnu::always_inline]] inline bool Spans16(const Edges& e, int k, Clip clip, std::int32_t* first,
                                           std::int32_t* count, std::uint64_t* masks) {
  const __m512i rows =
      _mm512_add_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                       _mm512_set1_epi32(k));
  const __m512i upper = _mm512_min_epi32(rows, _mm512_set1_epi32(Max(e.y2 - e.y, 0)));
  const __m512i lower = _mm512_sub_epi32(rows, upper);
  const __m512i a =
      _mm512_add_epi32(_mm512_set1_epi32(e.a), _mm512_mullo_epi32(rows, _mm512_set1_epi32(e.s13)));
  const __m512i b = _mm512_add_epi32(
      _mm512_add_epi32(_mm512_set1_epi32(e.b), _mm512_mullo_epi32(upper, _mm512_set1_epi32(e.s12))),
      _mm512_mullo_epi32(lower, _mm512_set1_epi32(e.s23)));
  const __m512i half = _mm512_set1_epi32(0x8000);
  const __m512i xl = _mm512_srai_epi32(_mm512_add_epi32(_mm512_min_epi32(a, b), half), 16);
  const __m512i xr = _mm512_srai_epi32(_mm512_add_epi32(_mm512_max_epi32(a, b), half), 16);
  const __m512i one = _mm512_set1_epi32(1);
  __m512i c;
  if constexpr (clip) {
    const __m512i f = _mm512_min_epi32(_mm512_max_epi32(xl, _mm512_setzero_si512()),
                                       _mm512_set1_epi32(FrameWidth));
    c = _mm512_sub_epi32(_mm512_min_epi32(xr, _mm512_set1_epi32(LastColumn)), f);
    c = _mm512_max_epi32(_mm512_add_epi32(c, one), _mm512_setzero_si512());
    _mm512_storeu_si512(first, f);
  } else {
    c = _mm512_add_epi32(_mm512_sub_epi32(xr, xl), one);
    _mm512_storeu_si512(first, xl);
  }
  _mm512_storeu_si512(count, c);
  // Each row's store mask, its first count bits set: all ones shifted right by 64 - count, which
  // leaves none for a count of 0.
  const __m512i ones = _mm512_set1_epi64(-1), bits = _mm512_set1_epi64(64);
  _mm512_storeu_si512(
      masks, _mm512_srlv_epi64(
                 ones, _mm512_sub_epi64(bits, _mm512_cvtepu32_epi64(_mm512_castsi512_si256(c)))));
  _mm512_storeu_si512(
      masks + 8,
      _mm512_srlv_epi64(
          ones, _mm512_sub_epi64(bits, _mm512_cvtepu32_epi64(_mm512_extracti64x4_epi64(c, 1)))));
  return _mm512_cmpgt_epi32_mask(c, _mm512_set1_epi32(64)) != 0;
}

// The integer parts of thirty-two 8.8 values as 32 bytes.
inline __m256i Bytes32(__m512i values) {
  return _mm512_cvtepi16_epi8(_mm512_srli_epi16(values, 8));
}

// The span stored 32 pixels at a time by AVX-512, its last block by one masked store, which
// writes only the span's bytes: a short span is one store, with no test of its length, and a
// span of no pixels stores nothing.
struct Avx512Span {
  static void Paint(std::uint8_t* p, int count, std::uint32_t value, std::uint32_t increment) {
    alignas(64) static constexpr std::int16_t indices[32] = {
        0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
        16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
    const __m512i step = _mm512_set1_epi16(static_cast<short>(increment));
    __m512i values = _mm512_add_epi16(_mm512_set1_epi16(static_cast<short>(value)),
                                      _mm512_mullo_epi16(_mm512_load_si512(indices), step));
    const __m512i step32 = _mm512_slli_epi16(step, 5);
    for (; count > 32; count -= 32, p += 32) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), Bytes32(values));
      values = _mm512_add_epi16(values, step32);
    }
    _mm256_mask_storeu_epi8(p, _bzhi_u32(~0U, static_cast<unsigned>(count)), Bytes32(values));
  }
};

// An edge's values in sixteen rows: its first values plus the rows since times its step, the
// wrapping sum of the single steps.
inline __m512i Along(std::uint32_t first, std::uint32_t step, __m512i rows) {
  return _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(first)),
                          _mm512_mullo_epi32(rows, _mm512_set1_epi32(static_cast<int>(step))));
}

// The low 16 bits of each lane, sign-extended.
inline __m512i Low16(__m512i v) {
  return _mm512_srai_epi32(_mm512_slli_epi32(v, 16), 16);
}

// The quotients n / d of sixteen lanes, truncated toward zero, for |n| and |d| at most 32768, d
// never 0, by one division in single precision, which gives them exactly: n and d are exact in
// it, and a quotient that is not whole lies at least 1/|d| below the next whole number in its
// direction, while the division errs by at most |n / d| 2^-24, less than that since |n| < 2^24.
inline __m512i Quotients(__m512i n, __m512i d) {
  return _mm512_cvttps_epi32(_mm512_div_ps(_mm512_cvtepi32_ps(n), _mm512_cvtepi32_ps(d)));
}

// A walk's rows sixteen at a time, a row in each 32-bit lane, as PaintGouraudRows paints them; a
// row the fill leaves empty is handed to the span with no pixels.
void PaintRowsAvx512(const GouraudWalk& t, std::uint8_t* frame) {
  const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  alignas(64) std::int32_t offsets[16], counts[16], values[16], steps[16];
  for (int y = t.first; y <= t.last; y += 16) {
    const __m512i rows = _mm512_add_epi32(_mm512_set1_epi32(y), lanes);
    const __m512i sinceFirst = _mm512_sub_epi32(rows, _mm512_set1_epi32(t.first));
    const __m512i sinceLower = _mm512_sub_epi32(rows, _mm512_set1_epi32(t.lowerFirst));
    const __mmask16 lower = _mm512_cmpgt_epi32_mask(rows, _mm512_set1_epi32(t.corner2));
    const __m512i longX = Along(t.longX, t.longXStep, sinceFirst);
    const __m512i longC = Along(t.longC, t.longCStep, sinceFirst);
    const __m512i shortX = _mm512_mask_blend_epi32(lower, Along(t.upperX, t.upperXStep, sinceFirst),
                                                   Along(t.lowerX, t.lowerXStep, sinceLower));
    const __m512i shortC = _mm512_mask_blend_epi32(lower, Along(t.upperC, t.upperCStep, sinceFirst),
                                                   Along(t.lowerC, t.lowerCStep, sinceLower));
    const __m512i lx = t.shortOnLeft ? shortX : longX, rx = t.shortOnLeft ? longX : shortX;
    const __m512i lc = t.shortOnLeft ? shortC : longC, rc = t.shortOnLeft ? longC : shortC;

    const __m512i xl = _mm512_srai_epi32(lx, 16), xr = _mm512_srai_epi32(rx, 16);
    const __m512i w = _mm512_sub_epi32(xr, xl);
    const __mmask16 painted =
        _mm512_cmple_epi32_mask(rows, _mm512_set1_epi32(t.last)) &
        _mm512_cmpge_epi32_mask(rx, _mm512_setzero_si512()) &
        _mm512_cmple_epi32_mask(lx, _mm512_set1_epi32(GouraudLastColumn * 65536)) &
        _mm512_cmpgt_epi32_mask(w, _mm512_setzero_si512());
    // w as a signed 16-bit number, never 0 where painted; 1 elsewhere.
    const __m512i divisor = _mm512_mask_mov_epi32(_mm512_set1_epi32(1), painted, Low16(w));
    const __m512i step = Quotients(Low16(_mm512_sub_epi32(rc, lc)), divisor);
    const __m512i first = _mm512_max_epi32(xl, _mm512_setzero_si512());
    const __m512i last = _mm512_min_epi32(xr, _mm512_set1_epi32(GouraudLastColumn));
    const __m512i count =
        _mm512_maskz_sub_epi32(painted, _mm512_add_epi32(last, _mm512_set1_epi32(1)), first);
    // Each span's first byte in the frame; an empty one's is its row's first.
    const __m512i offset = _mm512_add_epi32(_mm512_mullo_epi32(rows, _mm512_set1_epi32(FrameWidth)),
                                            _mm512_maskz_mov_epi32(painted, first));
    // Columns left of the frame are skipped with their colour steps.
    const __m512i value =
        _mm512_add_epi32(lc, _mm512_mullo_epi32(_mm512_sub_epi32(first, xl), step));
    _mm512_store_si512(offsets, offset);
    _mm512_store_si512(counts, count);
    _mm512_store_si512(values, value);
    _mm512_store_si512(steps, step);
    const int n = t.last - y + 1 < 16 ? t.last - y + 1 : 16;
    for (int i = 0; i < n; ++i)
      Avx512Span::Paint(frame + offsets[i], counts[i], static_cast<std::uint32_t>(values[i]),
                        static_cast<std::uint32_t>(steps[i]));
  }
}

}  // namespace

// The walk with each span of up to 64 pixels stored by one masked store, which neither reads
// nor writes the bytes its mask leaves out; a longer span in 64-byte stores.
[[gnu::flatten]] bool DrawFlatTriangle(std::int16_t x1, std::int16_t y1, std::int16_t x2,
                                       std::int16_t y2, std::int16_t x3, std::int16_t y3,
                                       std::uint8_t colour, std::uint8_t* frame) {
  const __m512i fill = _mm512_set1_epi8(static_cast<char>(colour));
  const auto paint = [&](std::uint8_t* p, int count) {
    if (count > 64) {
      std::uint8_t* const lastBlock = p + count - 64;
      for (; p < lastBlock; p += 64) _mm512_storeu_si512(p, fill);
      return _mm512_storeu_si512(lastBlock, fill);
    }
    _mm512_mask_storeu_epi8(p, _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(count)), fill);
  };
  // The rows' spans are found sixteen at a time, then stored.
  const auto rows = [&](const Edges& e, auto clip) {
    alignas(64) std::int32_t first[16], count[16];
    alignas(64) std::uint64_t masks[16];
    std::uint8_t* row = e.row;
    const int rows = e.last - e.y + 1;
    for (int k = 0; k < rows; k += 16) {
      const bool wide = Spans16(e, k, clip, first, count, masks);
      const int n = Min(rows - k, 16);
      if (wide) {
        for (int i = 0; i < n; ++i, row += FrameWidth) paint(row + first[i], count[i]);
      } else {
        for (int i = 0; i < n; ++i, row += FrameWidth)
          _mm512_mask_storeu_epi8(row + first[i],
                                  _load_mask64(reinterpret_cast<__mmask64*>(masks + i)), fill);
      }
    }
  };
  return Walk(x1, y1, x2, y2, x3, y3, frame, rows);
}

// The fill with the spans of sixteen rows found at once and each stored by AVX-512, the walk
// inlined as for the other levels.
[[gnu::flatten]] void DrawGouraudTriangle(std::int16_t x1, std::int16_t y1, std::int16_t c1,
                                          std::int16_t x2, std::int16_t y2, std::int16_t c2,
                                          std::int16_t x3, std::int16_t y3, std::int16_t c3,
                                          std::uint8_t* frame) {
  GouraudWalk t;
  if (SetUpWalk({x1, y1, c1}, {x2, y2, c2}, {x3, y3, c3}, t)) PaintRowsAvx512(t, frame);
}

}  // namespace fast::avx512

#include "fast/x86/lane_entries.h"
