// The flat fill's fast walk, written once for the x86 levels: the corners sorted without
// branches, the edges set up by one multiplication per step, and each row's span handed to the
// level's own store. It paints exactly the plain fill's bytes on every triangle it takes, those
// whose corners lie within 32,767 pixels of each other in x and in y; there:
// - the y differences are the positive numbers the plain fill divides by, taken as 16 bits;
// - every edge position stays within half a pixel of the corners' columns (each edge's steps
//   truncate toward its start, and the short edges' lower part starts less than half a pixel
//   off corner 2), so adding half a pixel to round never wraps, and of the two ends of a row
//   the left one rounds no further right than the right one: a row's clipping comes down to one
//   clamp, one min and a difference.
// The edge arithmetic still wraps around 32 bits as in the plain fill, though here it never does.
#pragma once

#include <cstdint>
#include <type_traits>

#include "display/display.h"
#include "fast/level_namespace.h"
#include "fast/x86/short_divide.h"

namespace fast::FACETOR_LEVEL {

inline constexpr int LastColumn = FrameWidth - 1;
inline constexpr int LastRow = FrameHeight - 1;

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

// The smaller of two 32-bit values, and v held within lo..hi.
[[gnu::always_inline]] inline std::int32_t Lesser(std::int32_t a, std::int32_t b) {
  return a < b ? a : b;
}
[[gnu::always_inline]] inline int Within(int v, int lo, int hi) {
  return v < lo ? lo : v > hi ? hi : v;
}

// 32-bit sums and products that wrap around, as the plain fill's.
[[gnu::always_inline]] inline std::int32_t Wrapped(std::uint32_t v) {
  return static_cast<std::int32_t>(v);
}
[[gnu::always_inline]] inline std::uint32_t Bits(std::int32_t v) {
  return static_cast<std::uint32_t>(v);
}

// The nearest whole pixel of a 16.16 position, halves up: the arithmetic shift of the wrapped
// sum is the same 16-bit number as the plain fill's rounding.
[[gnu::always_inline]] inline int RoundToPixel(std::int32_t v) {
  return Wrapped(Bits(v) + 0x8000u) >> 16;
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
    const std::int32_t lo = Lesser(e.a, e.b);
    const int xl = RoundToPixel(lo);
    const int xr = RoundToPixel(Wrapped(Bits(e.a) + Bits(e.b) - Bits(lo)));
    if constexpr (clip) {
      const int first = Within(xl, 0, FrameWidth);
      paint(e.row + first, Min(xr, LastColumn) - first + 1, clip);
    } else {
      paint(e.row + xl, xr - xl + 1, clip);
    }
    e.a = Wrapped(Bits(e.a) + Bits(e.s13));
    e.b = Wrapped(Bits(e.b) + Bits(e.y < e.y2 ? e.s12 : e.s23));
  }
}

// Sets up a triangle's edges and has rows(edges, clip) paint its rows in the frame, clip false
// where the triangle lies within the frame's columns. False for a triangle it leaves to the
// plain fill, before anything is painted.
template <typename Rows>
[[gnu::always_inline]] inline bool Walk(int x1, int y1, int x2, int y2, int x3, int y3,
                                        std::uint8_t* frame, const Rows& rows) {
  Order(x1, y1, x2, y2);
  Order(x1, y1, x3, y3);
  Order(x2, y2, x3, y3);
  if (y3 < 0 || y1 > LastRow) return true;
  const int left = Min(Min(x1, x2), x3), right = Max(Max(x1, x2), x3);
  if (y3 - y1 > INT16_MAX || right - left > INT16_MAX) return false;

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
    const int upper = Min(y2, 0) - y1;
    const int lower = y2 < 0 ? -y2 : 0;
    a = Wrapped(Bits(a) + Bits(s13) * Bits(-y1));
    b = Wrapped(Bits(b) + Bits(s12) * Bits(upper) + Bits(s23) * Bits(lower));
    y = 0;
  }
  const Edges edges{a, b, s13, s12, s23, y, y2, Min(y3, LastRow), frame + y * FrameWidth};
  if (left >= 0 && right <= LastColumn)
    rows(edges, std::false_type{});
  else
    rows(edges, std::true_type{});
  return true;
}

// Stores each span in one block of Blocks::Width bytes, for the levels whose stores differ only
// in that width: a span of up to Width bytes by reading the Width around it, replacing its own
// bytes by the colour and writing all of them back, so the others keep what they held, the block
// placed to end inside the frame; a longer span in blocks, the last overlapping the one before
// rather than passing the span's end. Blocks gives the block type, Fill(colour), Load and Store
// (unaligned), And, and Blend(old, fill, mask), which takes fill where mask's bytes are set.
template <typename Blocks>
[[gnu::always_inline]] inline bool DrawInBlocks(std::int16_t x1, std::int16_t y1, std::int16_t x2,
                                                std::int16_t y2, std::int16_t x3, std::int16_t y3,
                                                std::uint8_t colour, std::uint8_t* frame) {
  constexpr int Width = Blocks::Width;
  // Width bytes of 0xFF between as many of 0 on either side: the bytes from Width - k on have
  // their first k set, the bytes from 2 Width - k on their last k.
  struct Ramp {
    alignas(Width) std::uint8_t bytes[3 * Width];
    constexpr Ramp() : bytes{} {
      for (int i = Width; i < 2 * Width; ++i) bytes[i] = 0xFF;
    }
  };
  static constexpr Ramp ramp;
  const typename Blocks::Block fill = Blocks::Fill(colour);
  std::uint8_t* const frameEnd = frame + FrameWidth * FrameHeight;
  const auto paint = [&](std::uint8_t* p, int count, auto) {
    count = Max(count, 0);
    if (count > Width) {
      std::uint8_t* const lastBlock = p + count - Width;
      for (; p < lastBlock; p += Width) Blocks::Store(p, fill);
      return Blocks::Store(lastBlock, fill);
    }
    std::uint8_t* const block = p < frameEnd - Width ? p : frameEnd - Width;
    const auto offset = static_cast<int>(p - block);
    const auto inside = Blocks::And(Blocks::Load(ramp.bytes + Width - offset),
                                    Blocks::Load(ramp.bytes + 2 * Width - offset - count));
    Blocks::Store(block, Blocks::Blend(Blocks::Load(block), fill, inside));
  };
  return Walk(x1, y1, x2, y2, x3, y3, frame,
              [&](const Edges& e, auto clip) { PaintRows(e, paint, clip); });
}

}  // namespace fast::FACETOR_LEVEL
