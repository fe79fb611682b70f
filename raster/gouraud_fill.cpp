// The Gouraud fill: the corners sorted and set up, the rows walked with two edge records, and
// each row's span stored by the unrolled sequence entered through spanTable. Colours are 8.8 in
// 16 bits and wrap around like the edges do: with colours far apart the values may wrap, which
// changes the colours painted but never where the fill writes.
#include "raster/gouraud_fill.h"

#include <algorithm>

#include "fast/kernels.h"
#include "raster/wrap.h"

Array<std::uint16_t, 0, 319> spanTable;

namespace {

constexpr int SpanSteps = FrameWidth;  // the unrolled sequence covers the widest span
constexpr int StepBytes = 6;           // a byte store and a 16-bit add

// Step k of the unrolled span sequence: store the colour's integer part at byte k of the
// window, then add the colour step; 4, 16 and 64 steps in a row.
#define FACETOR_SPAN_STEP(k)                                    \
  case (k):                                                     \
    end[(k)-SpanSteps] = static_cast<std::uint8_t>(value >> 8); \
    value += increment;                                         \
    [[fallthrough]];
#define FACETOR_SPAN_STEP4(k) \
  FACETOR_SPAN_STEP(k) FACETOR_SPAN_STEP(k + 1) FACETOR_SPAN_STEP(k + 2) FACETOR_SPAN_STEP(k + 3)
#define FACETOR_SPAN_STEP16(k) \
  FACETOR_SPAN_STEP4(k)        \
  FACETOR_SPAN_STEP4(k + 4) FACETOR_SPAN_STEP4(k + 8) FACETOR_SPAN_STEP4(k + 12)
#define FACETOR_SPAN_STEP64(k) \
  FACETOR_SPAN_STEP16(k)       \
  FACETOR_SPAN_STEP16(k + 16) FACETOR_SPAN_STEP16(k + 32) FACETOR_SPAN_STEP16(k + 48)

// Stores count (1..320) pixels from p on, pixel k the integer part of the low 16 bits of
// value + k * increment, one pixel a step of the unrolled sequence.
void PaintSpan(std::uint8_t* p, int count, std::uint32_t value, std::uint32_t increment) {
  // Enter the sequence so that exactly count steps remain; step k stores at byte k of a window
  // that ends right after the span's last pixel.
  std::uint8_t* const end = p + count;
  switch (spanTable[count - 1] / StepBytes) {
    FACETOR_SPAN_STEP64(0)
    FACETOR_SPAN_STEP64(64)
    FACETOR_SPAN_STEP64(128)
    FACETOR_SPAN_STEP64(192)
    FACETOR_SPAN_STEP64(256)
    default:
      break;
  }
}

#undef FACETOR_SPAN_STEP64
#undef FACETOR_SPAN_STEP16
#undef FACETOR_SPAN_STEP4
#undef FACETOR_SPAN_STEP

// One boundary of the triangle in the current row.
struct EdgeRecord {
  std::int32_t x;      // 16.16
  std::int32_t xStep;  // 16.16, added after each row
  std::uint16_t c;     // 8.8
  std::int16_t cStep;  // 8.8, added after each row
};

// The 16-bit sum c + step, wrapping around.
inline std::uint16_t Add16Wrap(std::uint16_t c, std::int32_t step) {
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(c) +
                                    static_cast<std::uint32_t>(step));
}

// A corner's colour as an 8.8 value.
inline std::uint16_t Fixed8(std::int16_t c) {
  return static_cast<std::uint16_t>(c * 256);
}

// The 16.16 step of x from a to b over dy rows: the x difference in 16 bits, the quotient in 32.
inline std::int32_t XStep(std::int16_t a, std::int16_t b, int dy) {
  return EdgeStep(Fixed16(static_cast<std::int16_t>(b - a)), dy);
}

// The 8.8 colour step from a to b over dy rows, all in 16 bits; -32768 / -1 wraps.
inline std::int16_t CStep(std::int16_t a, std::int16_t b, int dy) {
  const auto difference = static_cast<std::int16_t>(static_cast<std::int16_t>(b - a) * 256);
  return static_cast<std::int16_t>(difference / static_cast<std::int16_t>(dy));
}

// Moves an edge record count rows down, exactly as count single wrapping steps would.
inline void Advance(EdgeRecord& edge, int count) {
  edge.x = Add32Wrap(edge.x, Mul32Wrap(edge.xStep, count));
  edge.c = Add16Wrap(edge.c, Mul32Wrap(edge.cStep, count));
}

// One wrapping step down to the next row.
inline void Step(EdgeRecord& edge) {
  edge.x = Add32Wrap(edge.x, edge.xStep);
  edge.c = Add16Wrap(edge.c, edge.cStep);
}

// Paints one row between the two edges: truncated ends, nothing unless they fall into different
// columns, clipped to the frame with the colours the unclipped span would show: the span starts
// at the left edge's value and grows by the step per pixel, in 32 bits of which only the low 16
// ever reach a pixel.
inline void PaintRow(const EdgeRecord& left, const EdgeRecord& right, std::uint8_t* row) {
  const std::int32_t xl = left.x >> 16;
  const std::int32_t xr = right.x >> 16;
  const std::int32_t w = xr - xl;
  if (w <= 0) return;
  const auto difference = static_cast<std::int16_t>(right.c - left.c);
  // w as a signed 16-bit number is never 0 (1 <= w <= 65535); -32768 / -1 wraps.
  const auto step = static_cast<std::int16_t>(difference / static_cast<std::int16_t>(w));

  std::uint32_t value = left.c;
  const auto increment = static_cast<std::uint32_t>(std::int32_t{step});
  std::int32_t first = xl;
  if (xl < 0) {
    value += static_cast<std::uint32_t>(-xl) * increment;
    first = 0;
  }
  const std::int32_t last = std::min(xr, std::int32_t{LastColumn});
  PaintSpan(row + first, static_cast<int>(last - first) + 1, value, increment);
}

}  // namespace

// Prepares spanTable: the byte offset into the unrolled sequence for a span of n + 1 pixels.
void BuildSpanTable() {
  for (int n = 0; n <= LastColumn; ++n)
    spanTable[n] = static_cast<std::uint16_t>(StepBytes * (LastColumn - n));
}

// Paints a triangle with colours interpolated between its corners, clipped to the frame.
void DrawGouraudTriangle(std::int16_t x1, std::int16_t y1, std::int16_t c1, std::int16_t x2,
                         std::int16_t y2, std::int16_t c2, std::int16_t x3, std::int16_t y3,
                         std::int16_t c3, Frame& frame) {
  if (const auto fast = fast::ChosenKernels().drawGouraudTriangle)
    return fast(x1, y1, c1, x2, y2, c2, x3, y3, c3, frame.data());

  Corner p1{x1, y1, c1}, p2{x2, y2, c2}, p3{x3, y3, c3};
  SortCorners(p1, p2, p3);
  x1 = p1.x, y1 = p1.y, c1 = p1.c, x2 = p2.x, y2 = p2.y, c2 = p2.c, x3 = p3.x, y3 = p3.y, c3 = p3.c;
  if (y3 < 0 || y1 > LastRow) return;
  if (std::min({x1, x2, x3}) > LastColumn) return;
  if (y3 == y1) return;

  EdgeRecord longEdge{Fixed16(x1), XStep(x1, x3, y3 - y1), Fixed8(c1), CStep(c1, c3, y3 - y1)};
  EdgeRecord shortEdge{Fixed16(x1), 0, Fixed8(c1), 0};
  if (y2 != y1) {
    shortEdge.xStep = XStep(x1, x2, y2 - y1);
    shortEdge.cStep = CStep(c1, c2, y2 - y1);
  }
  std::int32_t lowerXStep = 0;
  std::int16_t lowerCStep = 0;
  if (y3 != y2) {
    lowerXStep = XStep(x2, x3, y3 - y2);
    lowerCStep = CStep(c2, c3, y3 - y2);
  }
  // The long edge's column at row y2, its fraction dropped, decides which side it is on.
  const std::int32_t m =
      Add32Wrap(Fixed16(x1), Mul32Wrap(longEdge.xStep, static_cast<std::int16_t>(y2 - y1))) >> 16;
  const bool shortOnLeft = m > x2;
  const EdgeRecord& left = shortOnLeft ? shortEdge : longEdge;
  const EdgeRecord& right = shortOnLeft ? longEdge : shortEdge;

  // Switches the short side over to the lower edge, placed count rows below corner 2.
  const auto lowerEdge = [&](int count) {
    shortEdge = EdgeRecord{Fixed16(x2), lowerXStep, Fixed8(c2), lowerCStep};
    Advance(shortEdge, count);
  };

  // The rows above the frame only move the edges; take all their steps at once, which gives
  // exactly the values the single wrapping steps would.
  int y = y1;
  if (y < 0) {
    Advance(longEdge, -y1);
    if (y2 < 0)
      lowerEdge(-y2);
    else
      Advance(shortEdge, -y1);
    y = 0;
  }

  std::uint8_t* row = frame.data() + y * FrameWidth;
  const int last = std::min<int>(y3, LastRow);
  for (; y <= last; ++y, row += FrameWidth) {
    if (right.x >= 0 && left.x <= Fixed16(LastColumn)) PaintRow(left, right, row);
    Step(longEdge);
    Step(shortEdge);
    if (y == y2) lowerEdge(1);
  }
}
