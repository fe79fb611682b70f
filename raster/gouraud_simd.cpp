// The Gouraud fill's SIMD spans. Each pixel's 8.8 value is the span's first value plus the
// pixel's index times the step, computed in 16-bit lanes that wrap exactly as the unrolled
// sequence's 16-bit additions do, and its integer part is the byte stored: the same bytes as the
// sequence, a register of them at a time. Stores never pass the span: a last block that would is
// moved back to end with the span, its values computed for its own columns, or is one masked
// store. With AVX-512 the walk too finds its spans sixteen rows at a time.
#include "raster/gouraud_simd.h"

#if FACETOR_GOURAUD_SIMD

#include <cstring>

#include "raster/gouraud_fast_walk.h"
#include "runtime/processor.h"

namespace {

// The 8.8 value of pixel k of a span, in 16 bits.
inline std::uint16_t ValueAt(std::uint32_t value, std::uint32_t increment, int k) {
  return static_cast<std::uint16_t>(value + static_cast<std::uint32_t>(k) * increment);
}

// The integer parts of sixteen 8.8 values, eight in lo and eight in hi, as sixteen bytes.
inline __m128i Bytes16(__m128i lo, __m128i hi) {
  return _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
}

// Stores a span of fewer than 16 pixels from the bytes of the 16 pixels from its first on,
// computed by block(k) for the pixels from k on: the widest pair of stores that covers it, the
// second overlapping the first rather than passing the span's end.
template <typename Block>
inline void PaintShort(std::uint8_t* p, int count, const Block& block) {
  if (count >= 8) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), block(0));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + count - 8), block(count - 8));
    return;
  }
  const auto bytes = static_cast<std::uint64_t>(_mm_cvtsi128_si64(block(0)));
  if (count >= 4) {
    const auto head = static_cast<std::uint32_t>(bytes);
    const auto tail = static_cast<std::uint32_t>(bytes >> (8 * (count - 4)));
    std::memcpy(p, &head, 4);
    std::memcpy(p + count - 4, &tail, 4);
  } else if (count >= 2) {
    const auto head = static_cast<std::uint16_t>(bytes);
    const auto tail = static_cast<std::uint16_t>(bytes >> (8 * (count - 2)));
    std::memcpy(p, &head, 2);
    std::memcpy(p + count - 2, &tail, 2);
  } else {
    *p = static_cast<std::uint8_t>(bytes);
  }
}

// The span stored 16 pixels at a time by SSE2.
struct Sse2Span {
  static void Paint(std::uint8_t* p, int count, std::uint32_t value, std::uint32_t increment) {
    const __m128i step = _mm_set1_epi16(static_cast<short>(increment));
    const __m128i ramp = _mm_mullo_epi16(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), step);
    const __m128i step8 = _mm_slli_epi16(step, 3);
    // The 8.8 values of pixels k..k + 7.
    const auto values8 = [&](int k) {
      return _mm_add_epi16(_mm_set1_epi16(static_cast<short>(ValueAt(value, increment, k))), ramp);
    };
    const auto block = [&](int k) {
      const __m128i lo = values8(k);
      return Bytes16(lo, _mm_add_epi16(lo, step8));
    };
    if (count < 16) return PaintShort(p, count, block);

    const __m128i step16 = _mm_slli_epi16(step, 4);
    __m128i lo = values8(0);
    __m128i hi = _mm_add_epi16(lo, step8);
    std::uint8_t* const lastBlock = p + count - 16;
    for (; p < lastBlock; p += 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), Bytes16(lo, hi));
      lo = _mm_add_epi16(lo, step16);
      hi = _mm_add_epi16(hi, step16);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lastBlock), block(count - 16));
  }
};

// The integer parts of thirty-two 8.8 values, sixteen in lo and sixteen in hi, as 32 bytes; the
// pack works within 128-bit halves, and the permutation puts its quarters back in order.
__attribute__((target("avx2"))) inline __m256i Bytes32(__m256i lo, __m256i hi) {
  const __m256i packed = _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8));
  return _mm256_permute4x64_epi64(packed, 0xD8);
}

// The span stored 32 pixels at a time by AVX2.
struct Avx2Span {
  __attribute__((target("avx2"))) static void Paint(std::uint8_t* p, int count, std::uint32_t value,
                                                    std::uint32_t increment) {
    const __m256i step = _mm256_set1_epi16(static_cast<short>(increment));
    const __m256i ramp = _mm256_mullo_epi16(
        _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15), step);
    const __m256i step16 = _mm256_slli_epi16(step, 4);
    // The 8.8 values of pixels k..k + 15.
    const auto values16 = [&](int k) __attribute__((target("avx2"))) {
      return _mm256_add_epi16(_mm256_set1_epi16(static_cast<short>(ValueAt(value, increment, k))),
                              ramp);
    };
    // The bytes of pixels k..k + 15.
    const auto block = [&](int k) __attribute__((target("avx2"))) {
      const __m256i v = values16(k);
      return _mm_packus_epi16(_mm_srli_epi16(_mm256_castsi256_si128(v), 8),
                              _mm_srli_epi16(_mm256_extracti128_si256(v, 1), 8));
    };
    if (count < 16) return PaintShort(p, count, block);
    if (count < 32) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), block(0));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + count - 16), block(count - 16));
      return;
    }

    const __m256i step32 = _mm256_slli_epi16(step, 5);
    __m256i lo = values16(0);
    __m256i hi = _mm256_add_epi16(lo, step16);
    std::uint8_t* const lastBlock = p + count - 32;
    for (; p < lastBlock; p += 32) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), Bytes32(lo, hi));
      lo = _mm256_add_epi16(lo, step32);
      hi = _mm256_add_epi16(hi, step32);
    }
    const __m256i last = values16(count - 32);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lastBlock),
                        Bytes32(last, _mm256_add_epi16(last, step16)));
  }
};

// The integer parts of thirty-two 8.8 values as 32 bytes.
__attribute__((target(FACETOR_AVX512))) inline __m256i Bytes32(__m512i values) {
  return _mm512_cvtepi16_epi8(_mm512_srli_epi16(values, 8));
}

// The span stored 32 pixels at a time by AVX-512, its last block by one masked store, which
// writes only the span's bytes: a short span is one store, with no test of its length, and a
// span of no pixels stores nothing.
struct Avx512Span {
  __attribute__((target(FACETOR_AVX512))) static void Paint(std::uint8_t* p, int count,
                                                            std::uint32_t value,
                                                            std::uint32_t increment) {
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
__attribute__((target(FACETOR_AVX512))) inline __m512i Along(std::uint32_t first,
                                                             std::uint32_t step, __m512i rows) {
  return _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(first)),
                          _mm512_mullo_epi32(rows, _mm512_set1_epi32(static_cast<int>(step))));
}

// The low 16 bits of each lane, sign-extended.
__attribute__((target(FACETOR_AVX512))) inline __m512i Low16(__m512i v) {
  return _mm512_srai_epi32(_mm512_slli_epi32(v, 16), 16);
}

// The quotients n / d of sixteen lanes, truncated toward zero, for |n| and |d| at most 32768, d
// never 0, by one division in single precision, which gives them exactly: n and d are exact in
// it, and a quotient that is not whole lies at least 1/|d| below the next whole number in its
// direction, while the division errs by at most |n / d| 2^-24, less than that since |n| < 2^24.
__attribute__((target(FACETOR_AVX512))) inline __m512i Quotients(__m512i n, __m512i d) {
  return _mm512_cvttps_epi32(_mm512_div_ps(_mm512_cvtepi32_ps(n), _mm512_cvtepi32_ps(d)));
}

// A walk's rows sixteen at a time, a row in each 32-bit lane, as PaintRows paints them; a row
// the fill leaves empty is handed to the span with no pixels.
__attribute__((target(FACETOR_AVX512))) void PaintRowsAvx512(const gouraud::Walk& t, Frame& frame) {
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
    const __mmask16 painted = _mm512_cmple_epi32_mask(rows, _mm512_set1_epi32(t.last)) &
                              _mm512_cmpge_epi32_mask(rx, _mm512_setzero_si512()) &
                              _mm512_cmple_epi32_mask(lx, _mm512_set1_epi32(Fixed16(LastColumn))) &
                              _mm512_cmpgt_epi32_mask(w, _mm512_setzero_si512());
    // w as a signed 16-bit number, never 0 where painted; 1 elsewhere.
    const __m512i divisor = _mm512_mask_mov_epi32(_mm512_set1_epi32(1), painted, Low16(w));
    const __m512i step = Quotients(Low16(_mm512_sub_epi32(rc, lc)), divisor);
    const __m512i first = _mm512_max_epi32(xl, _mm512_setzero_si512());
    const __m512i last = _mm512_min_epi32(xr, _mm512_set1_epi32(LastColumn));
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
    const int n = std::min(16, t.last - y + 1);
    for (int i = 0; i < n; ++i)
      Avx512Span::Paint(frame.data() + offsets[i], counts[i], static_cast<std::uint32_t>(values[i]),
                        static_cast<std::uint32_t>(steps[i]));
  }
}

}  // namespace

// The fill with each span stored 16 pixels at a time by SSE2, the baseline of x86-64. The walk
// is inlined whole, so that the boundaries stay in registers.
__attribute__((flatten)) void DrawGouraudTriangleSse2(std::int16_t x1, std::int16_t y1,
                                                      std::int16_t c1, std::int16_t x2,
                                                      std::int16_t y2, std::int16_t c2,
                                                      std::int16_t x3, std::int16_t y3,
                                                      std::int16_t c3, Frame& frame) {
  gouraud::FastWalkTriangle<Sse2Span>({x1, y1, c1}, {x2, y2, c2}, {x3, y3, c3}, frame);
}

// The fill with each span stored 32 pixels at a time by AVX2. The walk is inlined into this
// function, which may use AVX2, so that the span is too.
__attribute__((target("avx2"), flatten)) void DrawGouraudTriangleAvx2(
    std::int16_t x1, std::int16_t y1, std::int16_t c1, std::int16_t x2, std::int16_t y2,
    std::int16_t c2, std::int16_t x3, std::int16_t y3, std::int16_t c3, Frame& frame) {
  gouraud::FastWalkTriangle<Avx2Span>({x1, y1, c1}, {x2, y2, c2}, {x3, y3, c3}, frame);
}

// The fill with each span stored by AVX-512, the walk inlined as for AVX2.
__attribute__((target(FACETOR_AVX512), flatten)) void DrawGouraudTriangleAvx512(
    std::int16_t x1, std::int16_t y1, std::int16_t c1, std::int16_t x2, std::int16_t y2,
    std::int16_t c2, std::int16_t x3, std::int16_t y3, std::int16_t c3, Frame& frame) {
  gouraud::Walk t;
  if (gouraud::SetUpWalk({x1, y1, c1}, {x2, y2, c2}, {x3, y3, c3}, t)) PaintRowsAvx512(t, frame);
}

#endif
