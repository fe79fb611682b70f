#include "raster/flat_fill.h"

#include <algorithm>
#include <cstring>

#include "fast/kernels.h"
#include "raster/wrap.h"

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
  explicit Fill(std::uint8_t colour) : colour(colour), word(0x0101010101010101u * colour) {}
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

// Paints columns lo..hi of a row, clipped to the frame; nothing when both lie left or both right
// of the frame, or when ends that wrapped around 16 bits cross. The tests are computed, not
// branched on, so that rows of any shape cost the same up to the store.
[[gnu::always_inline]] inline void FillSpan(int lo, int hi, std::uint8_t* row, const Fill& fill) {
  const bool outside = (lo & hi) < 0 || (lo > LastColumn && hi > LastColumn);
  const int first = std::clamp(lo, 0, LastColumn);
  const int last = std::clamp(hi, 0, LastColumn);
  const int count = outside ? 0 : std::max(last - first + 1, 0);
  if (count == 0) return;
  StoreLong(row + first, count, fill);
}

// Paints the row between two edge positions, each rounded to the nearest pixel.
inline void PaintRow(std::int32_t a, std::int32_t b, std::uint8_t* row, const Fill& fill) {
  FillSpan(RoundToPixel(std::min(a, b)), RoundToPixel(std::max(a, b)), row, fill);
}

}  // namespace

// Paints a triangle in the low byte of colour into frame, clipped to the frame: every row from
// the top corner in the frame stepped on its own, its span stored a word at a time.
void DrawFlatTriangle(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                      std::int16_t x3, std::int16_t y3, std::int16_t colour16, Frame& frame) {
  const auto colour = static_cast<std::uint8_t>(colour16 & 0xFF);
  if (const auto fast = fast::ChosenKernels().drawFlatTriangle;
      fast != nullptr && fast(x1, y1, x2, y2, x3, y3, colour, frame.data()))
    return;

  Corner p1{x1, y1, 0}, p2{x2, y2, 0}, p3{x3, y3, 0};
  SortCorners(p1, p2, p3);
  x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y, x3 = p3.x, y3 = p3.y;
  const Fill fill(colour);

  // One row: no edges to follow, just the widest extent of the three corners.
  if (y1 == y3) {
    if (y1 < 0 || y1 > LastRow) return;
    const int lo = std::min({x1, x2, x3});
    const int hi = std::max({x1, x2, x3});
    FillSpan(lo, hi, frame.data() + y1 * FrameWidth, fill);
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
    PaintRow(a, b, row, fill);
    a = Add32Wrap(a, s13);
    b = Add32Wrap(b, y < y2 ? s12 : s23);
  }
}
