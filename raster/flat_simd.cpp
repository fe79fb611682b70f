// The flat fill's fast walks. They paint exactly the plain walk's bytes on every triangle they
// take, the ones whose corners lie within 32,767 pixels of each other in x and in y; there:
// - the y differences are the positive numbers the plain walk divides by, taken as 16 bits;
// - every edge position stays within half a pixel of the corners' columns (each edge's steps
//   truncate toward its start, and the short edges' lower part starts less than half a pixel
//   off corner 2), so adding half a pixel to round never wraps, and of the two ends of a row
//   the left one rounds no further right than the right one: a row's clipping comes down to one
//   clamp, one min and a difference.
// The edge arithmetic still wraps around 32 bits as in the plain walk, though here it never does.
#include "raster/flat_simd.h"

#if FACETOR_FLAT_SIMD

#include <algorithm>
#include <type_traits>

#include "raster/short_divide.h"
#include "raster/wrap.h"
#include "runtime/processor.h"

namespace {

// Exchanges corners a and b when a lies below b, without a branch.
[[gnu::always_inline]] inline void Order(int& xa, int& ya, int& xb, int& yb) {
  const int mask = -static_cast<int>(ya > yb);
  const int dx = (xa ^ xb) & mask, dy = (ya ^ yb) & mask;
  xa ^= dx, xb ^= dx, ya ^= dy, yb ^= dy;
}

// The smaller and the larger of two 16-bit values, by arithmetic rather than a branch.
[[gnu::always_inline]] inline int Min(int a, int b) {
  return b + ((a - b) & ((a - b) >> 31));
}
[[gnu::always_inline]] inline int Max(int a, int b) {
  return a - ((a - b) & ((a - b) >> 31));
}

// The nearest whole pixel of a 16.16 position, halves up: the arithmetic shift of the wrapped sum
// is the same 16-bit number as the plain walk's rounding.
[[gnu::always_inline]] inline int RoundToPixel(std::int32_t v) {
  return Add32Wrap(v, 0x8000) >> 16;
}

// A triangle's edges at its first row in the frame, and the rows to paint.
struct Edges {
  std::int32_t a, b;           // the long edge and the short edges at row y
  std::int32_t s13, s12, s23;  // their steps: b takes s12 after each row above y2, then s23
  int y, y2, last;             // the first row, corner 2's and the last row
  std::uint8_t* row;           // the first byte of row y
};

// Paints the rows one after the other with paint(p, count, clip), which stores count bytes of the
// colour from p on, and nothing when count is 0 or less, which only a clipped row (clip true) may
// have; p is never past the row's end. With clip false the triangle lies within the frame's
// columns, and so does every row's span, at least one pixel wide.
template <typename Paint, typename Clip>
[[gnu::always_inline]] inline void PaintRows(Edges e, const Paint& paint, Clip clip) {
  for (; e.y <= e.last; ++e.y, e.row += FrameWidth) {
    const std::int32_t lo = std::min(e.a, e.b);
    const int xl = RoundToPixel(lo);
    const int xr = RoundToPixel(Sub32Wrap(Add32Wrap(e.a, e.b), lo));
    if constexpr (clip) {
      const int first = std::clamp(xl, 0, FrameWidth);
      paint(e.row + first, std::min(xr, LastColumn) - first + 1, clip);
    } else {
      paint(e.row + xl, xr - xl + 1, clip);
    }
    e.a = Add32Wrap(e.a, e.s13);
    e.b = Add32Wrap(e.b, e.y < e.y2 ? e.s12 : e.s23);
  }
}

// Sets up a triangle's edges and has rows(edges, clip) paint its rows in the frame, clip false
// where the triangle lies within the frame's columns. A triangle it does not take goes to the
// plain walk, sorted, which the plain walk's own sort leaves as it is.
template <typename Rows>
[[gnu::always_inline]] inline void Walk(int x1, int y1, int x2, int y2, int x3, int y3,
                                        std::uint8_t colour, Frame& frame, const Rows& rows) {
  Order(x1, y1, x2, y2);
  Order(x1, y1, x3, y3);
  Order(x2, y2, x3, y3);
  if (y3 < 0 || y1 > LastRow) return;
  const int left = Min(Min(x1, x2), x3), right = Max(Max(x1, x2), x3);
  if (y3 - y1 > INT16_MAX || right - left > INT16_MAX) {
    const auto c = [](int v) { return static_cast<std::int16_t>(v); };
    return DrawFlatTrianglePlain(c(x1), c(y1), c(x2), c(y2), c(x3), c(y3), colour, frame);
  }

  const std::int32_t X1 = x1 * 65536, X2 = x2 * 65536, X3 = x3 * 65536;
  const int dy12 = y2 - y1, dy23 = y3 - y2, dy13 = y3 - y1;
  std::int32_t s12, s23, s13;
  if (dy13 <= MaxShortDivisor) {
    s12 = DivideShort(X2 - X1, dy12);
    s23 = DivideShort(X3 - X2, dy23);
    s13 = DivideShort(X3 - X1, dy13);
  } else {
    // Where a y difference is 0 there is no step to take, nor anything to divide by.
    s12 = dy12 != 0 ? (X2 - X1) / dy12 : 0;
    s23 = dy23 != 0 ? (X3 - X2) / dy23 : 0;
    s13 = (X3 - X1) / dy13;
  }
  // One row: the corners' widest extent; else the long edge, and the short edges from corner 1,
  // or from corner 2 when the top is flat.
  std::int32_t a = dy13 == 0 ? left * 65536 : X1;
  std::int32_t b = dy13 == 0 ? right * 65536 : dy12 == 0 ? X2 : X1;

  // The rows above the frame only move the edges: all their steps at once.
  int y = y1;
  if (y < 0) {
    const int upper = std::min(y2, 0) - y1;
    const int lower = y2 < 0 ? -y2 : 0;
    a = Add32Wrap(a, Mul32Wrap(s13, -y1));
    b = Add32Wrap(b, Add32Wrap(Mul32Wrap(s12, upper), Mul32Wrap(s23, lower)));
    y = 0;
  }
  const Edges edges{
      a, b, s13, s12, s23, y, y2, std::min(y3, LastRow), frame.data() + y * FrameWidth};
  if (left >= 0 && right <= LastColumn)
    rows(edges, std::false_type{});
  else
    rows(edges, std::true_type{});
}

// Sixteen (thirty-two) bytes of 0xFF between as many of 0 on either side: the bytes from
// Width - k on have their first k set, the bytes from 2 Width - k on their last k.
template <int Width>
struct Ramp {
  alignas(Width) std::uint8_t bytes[3 * Width];
  constexpr Ramp() : bytes{} {
    for (int i = Width; i < 2 * Width; ++i) bytes[i] = 0xFF;
  }
};
constexpr Ramp<16> ramp16;
constexpr Ramp<32> ramp32;

}  // namespace

// The walk with each span stored in one 16-byte block by SSE2, the baseline of x86-64. A span of
// up to 16 bytes is stored by reading the 16 around it, replacing its own bytes by the colour and
// writing all 16 back, so the others keep what they held; the block is placed to end inside the
// frame. A longer span is stored in 16-byte blocks, the last overlapping the one before rather
// than passing the span's end.
void DrawFlatTriangleSse2(int x1, int y1, int x2, int y2, int x3, int y3, std::uint8_t colour,
                          Frame& frame) {
  const __m128i fill = _mm_set1_epi8(static_cast<char>(colour));
  std::uint8_t* const frameEnd = frame.data() + frame.size();
  const auto paint = [&](std::uint8_t* p, int count, auto) {
    count = std::max(count, 0);
    if (count > 16) {
      std::uint8_t* const lastBlock = p + count - 16;
      for (; p < lastBlock; p += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(p), fill);
      return _mm_storeu_si128(reinterpret_cast<__m128i*>(lastBlock), fill);
    }
    std::uint8_t* const block = std::min(p, frameEnd - 16);
    const auto offset = static_cast<int>(p - block);
    const __m128i inside = _mm_and_si128(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(ramp16.bytes + 16 - offset)),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(ramp16.bytes + 32 - offset - count)));
    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(block),
                     _mm_xor_si128(old, _mm_and_si128(inside, _mm_xor_si128(old, fill))));
  };
  Walk(x1, y1, x2, y2, x3, y3, colour, frame,
       [&](const Edges& e, auto clip) { PaintRows(e, paint, clip); });
}

// The walk with each span stored in one 32-byte block by AVX2, as the SSE2 walk does with 16.
__attribute__((target("avx2"), flatten)) void DrawFlatTriangleAvx2(int x1, int y1, int x2, int y2,
                                                                   int x3, int y3,
                                                                   std::uint8_t colour,
                                                                   Frame& frame) {
  const __m256i fill = _mm256_set1_epi8(static_cast<char>(colour));
  std::uint8_t* const frameEnd = frame.data() + frame.size();
  const auto paint = [&](std::uint8_t * p, int count, auto) __attribute__((target("avx2"))) {
    count = std::max(count, 0);
    if (count > 32) {
      std::uint8_t* const lastBlock = p + count - 32;
      for (; p < lastBlock; p += 32) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), fill);
      return _mm256_storeu_si256(reinterpret_cast<__m256i*>(lastBlock), fill);
    }
    std::uint8_t* const block = std::min(p, frameEnd - 32);
    const auto offset = static_cast<int>(p - block);
    const __m256i inside = _mm256_and_si256(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ramp32.bytes + 32 - offset)),
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ramp32.bytes + 64 - offset - count)));
    const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(block), _mm256_blendv_epi8(old, fill, inside));
  };
  Walk(
      x1, y1, x2, y2, x3, y3, colour,
      frame, [&](const Edges& e, auto clip) __attribute__((target("avx2"))) {
        PaintRows(e, paint, clip);
      });
}

// The ends of sixteen rows from row e.y + k on, one row a lane, as the single steps would leave
// them: each edge's multiple of its step wraps around 32 bits as the sum of as many steps does,
// and b takes as many s12 as rows from e.y lie above corner 2. first is clamped to 0..320 where
// clip is set, and count to 0 or more; masks gets each row's store mask where count is at most
// 64. Returns whether a row has more than 64 pixels.
template <typename Clip>
__attribute__((target(FACETOR_AVX512), always_inline)) inline bool Spans16(const Edges& e, int k,
                                                                           Clip clip,
                                                                           std::int32_t* first,
                                                                           std::int32_t* count,
                                                                           std::uint64_t* masks) {
  const __m512i rows =
      _mm512_add_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                       _mm512_set1_epi32(k));
  const __m512i upper = _mm512_min_epi32(rows, _mm512_set1_epi32(std::max(e.y2 - e.y, 0)));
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

// The walk with each span of up to 64 pixels stored by one masked AVX-512 store, which neither
// reads nor writes the bytes its mask leaves out; a longer span in 64-byte stores.
__attribute__((target(FACETOR_AVX512), flatten)) void DrawFlatTriangleAvx512(int x1, int y1, int x2,
                                                                             int y2, int x3, int y3,
                                                                             std::uint8_t colour,
                                                                             Frame& frame) {
  const __m512i fill = _mm512_set1_epi8(static_cast<char>(colour));
  const auto paint = [&](std::uint8_t * p, int count) __attribute__((target(FACETOR_AVX512))) {
    if (count > 64) {
      std::uint8_t* const lastBlock = p + count - 64;
      for (; p < lastBlock; p += 64) _mm512_storeu_si512(p, fill);
      return _mm512_storeu_si512(lastBlock, fill);
    }
    _mm512_mask_storeu_epi8(p, _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(count)), fill);
  };
  // The rows' spans are found sixteen at a time, then stored.
  const auto rows = [&](const Edges& e, auto clip) __attribute__((target(FACETOR_AVX512))) {
    alignas(64) std::int32_t first[16], count[16];
    alignas(64) std::uint64_t masks[16];
    std::uint8_t* row = e.row;
    const int rows = e.last - e.y + 1;
    for (int k = 0; k < rows; k += 16) {
      const bool wide = Spans16(e, k, clip, first, count, masks);
      const int n = std::min(rows - k, 16);
      if (wide) {
        for (int i = 0; i < n; ++i, row += FrameWidth) paint(row + first[i], count[i]);
      } else {
        for (int i = 0; i < n; ++i, row += FrameWidth)
          _mm512_mask_storeu_epi8(row + first[i],
                                  _load_mask64(reinterpret_cast<__mmask64*>(masks + i)), fill);
      }
    }
  };
  Walk(x1, y1, x2, y2, x3, y3, colour, frame, rows);
}

#endif
