#include "raster/flat_fill.h"

#include <algorithm>
#include <cstring>
#include <utility>

// All edge arithmetic is 32-bit and wraps around like the machine's registers do: far outside
// the frame the edges may wrap, which changes which pixels are painted but never where the fill
// writes, since every span is clipped to the frame before it is stored.

namespace {

constexpr int LastColumn = FrameWidth - 1;
constexpr int LastRow = FrameHeight - 1;

// The 32-bit sum of a and b, wrapping around.
inline std::int32_t Add32Wrap(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// The 32-bit difference a - b, wrapping around.
inline std::int32_t Sub32Wrap(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// a + step * count in 32 bits, wrapping around: the edge after count plain steps.
inline std::int32_t Advance(std::int32_t a, std::int32_t step, int count) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) +
                                   static_cast<std::uint32_t>(step) *
                                       static_cast<std::uint32_t>(count));
}

// The edge step for a 16.16 difference over dy rows, dy taken as a signed 16-bit number; the
// one quotient that leaves 32 bits (-2^31 / -1) wraps instead of trapping.
inline std::int32_t EdgeStep(std::int32_t difference, int dy) {
  return static_cast<std::int32_t>(std::int64_t{difference} / static_cast<std::int16_t>(dy));
}

// The nearest whole pixel of a 16.16 position, halves up, as a signed 16-bit number.
inline int RoundToPixel(std::int32_t v) {
  return static_cast<std::int16_t>((v >> 16) + ((v >> 15) & 1));
}

// Paints columns lo..hi of row y, first rejecting a span wholly left or right of the frame and
// clipping the rest.
inline void FillSpan(int lo, int hi, int y, std::uint8_t colour, Frame& frame) {
  if ((lo < 0 && hi < 0) || (lo > LastColumn && hi > LastColumn)) return;
  if (lo < 0) lo = 0;
  if (lo > LastColumn) lo = LastColumn;
  if (hi < 0) hi = 0;
  if (hi > LastColumn) hi = LastColumn;
  // Ends that wrapped around 16 bits can cross; such a row has nothing to paint.
  if (lo > hi) return;
  std::memset(frame.data() + y * FrameWidth + lo, colour, static_cast<std::size_t>(hi - lo + 1));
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
    FillSpan(lo, hi, y1, byte, frame);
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

  const int last = std::min<int>(y3, LastRow);
  for (; y <= last; ++y) {
    const std::int32_t lo = std::min(a, b);
    const std::int32_t hi = std::max(a, b);
    FillSpan(RoundToPixel(lo), RoundToPixel(hi), y, byte, frame);
    if (y < y2) b = Add32Wrap(b, s12);
    if (y < y3) a = Add32Wrap(a, s13);
    if (y >= y2) b = Add32Wrap(b, s23);
  }
}
