#include "raster/flat_fill.h"

#include "raster/wrap.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace {

// a + step * count in 32 bits, wrapping around: the edge after count plain steps.
inline std::int32_t Advance(std::int32_t a, std::int32_t step, int count) {
  return Add32Wrap(a, Mul32Wrap(step, count));
}

// The nearest whole pixel of a 16.16 position, halves up, as a signed 16-bit number.
// Adding half a pixel carries bit 15 into the integer part; where the sum wraps around 32 bits
// its low 16 bits above the fraction are still those of the integer part plus the carry.
inline int RoundToPixel(std::int32_t v) {
  return static_cast<std::int16_t>((static_cast<std::uint32_t>(v) + 0x8000u) >> 16);
}

// The colour of one fill, replicated into every byte of the widest store.
struct Fill {
  std::uint8_t colour;
  std::uint64_t word;
#if defined(__x86_64__)
  __m128i block;
#endif
  explicit Fill(std::uint8_t colour) : colour(colour), word(0x0101010101010101u * colour) {
#if defined(__x86_64__)
    block = _mm_set1_epi8(static_cast<char>(colour));
#endif
  }
};

// Stores count (1..320) bytes of the colour from p on, in 16-byte blocks where the span is long
// enough, else in the widest pair of words that covers it; the last block or word overlaps the
// one before it rather than leaving a ragged end, so every byte of the span, and no other, gets
// the colour.
inline void StoreLong(std::uint8_t* p, int count, const Fill& fill) {
  const std::uint64_t block[2] = {fill.word, fill.word};
  if (count >= 16) {
    std::uint8_t* const lastBlock = p + count - 16;
    for (; p < lastBlock; p += 16) std::memcpy(p, block, 16);
    std::memcpy(lastBlock, block, 16);
  } else if (count >= 8) {
    std::memcpy(p, &fill.word, 8);
    std::memcpy(p + count - 8, &fill.word, 8);
  } else if (count >= 4) {
    std::memcpy(p, &fill.word, 4);
    std::memcpy(p + count - 4, &fill.word, 4);
  } else if (count >= 2) {
    std::memcpy(p, &fill.word, 2);
    std::memcpy(p + count - 2, &fill.word, 2);
  } else {
    *p = fill.colour;
  }
}

#if defined(__x86_64__)
// Sixteen bytes of 0xFF between sixteen of 0 on either side: the 16 bytes from 16 - k on have
// their first k set, the 16 from 32 - k on their last k.
alignas(16) constexpr std::uint8_t Ramp[48] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0};

// Stores columns first..first + count - 1 (count 0..16) of a row in one 16-byte store: the 16
// bytes around the span are read, the span's bytes replaced by the colour, and all 16 written
// back, so that the others keep what they held. The block is placed to end inside the frame.
inline void StoreShort(std::uint8_t* row, int first, int count, const Fill& fill,
                       std::uint8_t* frameEnd) {
  std::uint8_t* const block = std::min(row + first, frameEnd - 16);
  const auto offset = static_cast<int>(row + first - block);
  // Bytes offset..offset + count - 1: from offset on, and before offset + count.
  const __m128i from = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Ramp + 16 - offset));
  const __m128i before =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(Ramp + 32 - offset - count));
  const __m128i inside = _mm_and_si128(from, before);
  const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
  const __m128i mixed = _mm_xor_si128(old, _mm_and_si128(inside, _mm_xor_si128(old, fill.block)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(block), mixed);
}
#endif

// Paints columns lo..hi of a row, clipped to the frame; nothing when both lie left or both right
// of the frame, or when ends that wrapped around 16 bits cross. The tests are computed, not
// branched on, so that rows of any shape cost the same up to the store.
[[gnu::always_inline]] inline void FillSpan(int lo, int hi, std::uint8_t* row, const Fill& fill,
                                            [[maybe_unused]] std::uint8_t* frameEnd) {
  const bool outside = (lo & hi) < 0 || (lo > LastColumn && hi > LastColumn);
  const int first = std::clamp(lo, 0, LastColumn);
  const int last = std::clamp(hi, 0, LastColumn);
  const int count = outside ? 0 : std::max(last - first + 1, 0);
#if defined(__x86_64__)
  if (count <= 16) return StoreShort(row, first, count, fill, frameEnd);
#else
  if (count == 0) return;
#endif
  StoreLong(row + first, count, fill);
}

// Paints the row between two edge positions, each rounded to the nearest pixel.
inline void PaintRow(std::int32_t a, std::int32_t b, std::uint8_t* row, const Fill& fill,
                     std::uint8_t* frameEnd) {
  FillSpan(RoundToPixel(std::min(a, b)), RoundToPixel(std::max(a, b)), row, fill, frameEnd);
}

}  // namespace

// Paints a triangle in the low byte of colour into frame, clipped to the frame.
void DrawFlatTriangle(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                      std::int16_t x3, std::int16_t y3, std::int16_t colour, Frame& frame) {
  Corner p1{x1, y1, 0}, p2{x2, y2, 0}, p3{x3, y3, 0};
  SortCorners(p1, p2, p3);
  x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y, x3 = p3.x, y3 = p3.y;
  const Fill fill(static_cast<std::uint8_t>(colour & 0xFF));
  std::uint8_t* const frameEnd = frame.data() + frame.size();

  // One row: no edges to follow, just the widest extent of the three corners.
  if (y1 == y3) {
    if (y1 < 0 || y1 > LastRow) return;
    const int lo = std::min({x1, x2, x3});
    const int hi = std::max({x1, x2, x3});
    FillSpan(lo, hi, frame.data() + y1 * FrameWidth, fill, frameEnd);
    return;
  }
  // Wholly above or below the frame: no row would be painted.
  if (y3 < 0 || y1 > LastRow) return;

  const std::int32_t X1 = Fixed16(x1);
  const std::int32_t X2 = Fixed16(x2);
  const std::int32_t X3 = Fixed16(x3);
  const std::int32_t s12 = y2 != y1 ? EdgeStep(Sub32Wrap(X2, X1), y2 - y1) : 0;
  const std::int32_t s23 = y3 != y2 ? EdgeStep(Sub32Wrap(X3, X2), y3 - y2) : 0;
  const std::int32_t s13 = EdgeStep(Sub32Wrap(X3, X1), y3 - y1);
  std::int32_t a = X1;                  // the long edge
  std::int32_t b = y1 == y2 ? X2 : X1;  // the short edges, carried on past corner 2

  // The rows above the frame only move the edges; take all their steps at once, which gives
  // exactly the values the single wrapping steps would.
  int y = y1;
  if (y < 0) {
    const int upper = std::min<int>(y2, 0) - y1;  // rows above the frame on edge 1-2
    const int lower = y2 < 0 ? -y2 : 0;           // and on edge 2-3
    a = Advance(a, s13, -y1);
    b = Advance(Advance(b, s12, upper), s23, lower);
    y = 0;
  }

  // Above corner 2 the short edge follows 1-2, from it on 2-3.
  const int last = std::min<int>(y3, LastRow);
  std::uint8_t* row = frame.data() + y * FrameWidth;
  for (; y <= last; ++y, row += FrameWidth) {
    PaintRow(a, b, row, fill, frameEnd);
    a = Add32Wrap(a, s13);
    b = Add32Wrap(b, y < y2 ? s12 : s23);
  }
}
