#include "raster/flat_fill.h"

#include "raster/wrap.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr int LastColumn = FrameWidth - 1;
constexpr int LastRow = FrameHeight - 1;

// a + step * count in 32 bits, wrapping around: the edge after count plain steps.
inline std::int32_t Advance(std::int32_t a, std::int32_t step, int count) {
  return Add32Wrap(a, Mul32Wrap(step, count));
}

// The nearest whole pixel of a 16.16 position, halves up, as a signed 16-bit number.
inline int RoundToPixel(std::int32_t v) {
  return static_cast<std::int16_t>((v >> 16) + ((v >> 15) & 1));
}

// Stores count bytes of colour from p on, in 16-byte blocks where the span is long enough,
// else in the widest pair of words that covers it; the last block or word overlaps the one
// before it rather than leaving a ragged end, so every byte of the span, and no other, gets
// the colour.
inline void StoreSpan(std::uint8_t* p, int count, std::uint8_t colour) {
  const std::uint64_t word = 0x0101010101010101u * colour;
  const std::uint64_t block[2] = {word, word};
  if (count >= 16) {
    std::uint8_t* const lastBlock = p + count - 16;
    for (; p < lastBlock; p += 16) std::memcpy(p, block, 16);
    std::memcpy(lastBlock, block, 16);
  } else if (count >= 8) {
    std::memcpy(p, &word, 8);
    std::memcpy(p + count - 8, &word, 8);
  } else if (count >= 4) {
    std::memcpy(p, &word, 4);
    std::memcpy(p + count - 4, &word, 4);
  } else if (count >= 2) {
    std::memcpy(p, &word, 2);
    std::memcpy(p + count - 2, &word, 2);
  } else {
    *p = colour;
  }
}

// Paints columns lo..hi of a row, first rejecting a span wholly left or right of the frame
// and clipping the rest.
inline void FillSpan(int lo, int hi, std::uint8_t* row, std::uint8_t colour) {
  if ((lo < 0 && hi < 0) || (lo > LastColumn && hi > LastColumn)) return;
  if (lo < 0) lo = 0;
  if (lo > LastColumn) lo = LastColumn;
  if (hi < 0) hi = 0;
  if (hi > LastColumn) hi = LastColumn;
  // Ends that wrapped around 16 bits can cross; such a row has nothing to paint.
  if (lo > hi) return;
  StoreSpan(row + lo, hi - lo + 1, colour);
}

// Paints the row between two edge positions, each rounded to the nearest pixel: nothing when
// both ends lie left or right of the frame, else the span clipped to the frame.
inline void PaintRow(std::int32_t a, std::int32_t b, std::uint8_t* row, std::uint8_t colour) {
  FillSpan(RoundToPixel(std::min(a, b)), RoundToPixel(std::max(a, b)), row, colour);
}

}  // namespace

// Paints a triangle in the low byte of colour into frame, clipped to the frame.
void DrawFlatTriangle(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                      std::int16_t x3, std::int16_t y3, std::int16_t colour, Frame& frame) {
  // Top to bottom; tied corners keep their order.
  if (y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  if (y1 > y3) {
    std::swap(x1, x3);
    std::swap(y1, y3);
  }
  if (y2 > y3) {
    std::swap(x2, x3);
    std::swap(y2, y3);
  }
  const auto byte = static_cast<std::uint8_t>(colour & 0xFF);

  // One row: no edges to follow, just the widest extent of the three corners.
  if (y1 == y3) {
    if (y1 < 0 || y1 > LastRow) return;
    const int lo = std::min({x1, x2, x3});
    const int hi = std::max({x1, x2, x3});
    FillSpan(lo, hi, frame.data() + y1 * FrameWidth, byte);
    return;
  }
  // Wholly above or below the frame: no row would be painted.
  if (y3 < 0 || y1 > LastRow) return;

  const std::int32_t X1 = std::int32_t{x1} * 65536;
  const std::int32_t X2 = std::int32_t{x2} * 65536;
  const std::int32_t X3 = std::int32_t{x3} * 65536;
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
  for (const int upperLast = std::min<int>(y2 - 1, last); y <= upperLast; ++y, row += FrameWidth) {
    PaintRow(a, b, row, byte);
    b = Add32Wrap(b, s12);
    a = Add32Wrap(a, s13);
  }
  for (; y <= last; ++y, row += FrameWidth) {
    PaintRow(a, b, row, byte);
    a = Add32Wrap(a, s13);
    b = Add32Wrap(b, s23);
  }
}
