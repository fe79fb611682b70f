// The Gouraud fill's fast edge walk, used with the SIMD spans: the same rows, spans and colours
// as WalkTriangle, with the edges kept in registers, the rows above and below corner 2 walked
// as two runs without a per-row test for the switch, and the divisions by small row counts and
// span widths done as one multiplication by a reciprocal, which gives the same quotients.
#pragma once

#include <array>
#include <cstdint>

#include "raster/gouraud_walk.h"

namespace gouraud {

// Divisors below this have a reciprocal; larger ones are divided.
inline constexpr int ReciprocalLimit = 512;

// reciprocals[k] = floor(2^47 / k) + 1. For 0 <= n and n * k < 2^47, (n * reciprocals[k]) >> 47
// is floor(n / k): the multiplier exceeds 2^47 / k by e / k with 0 < e <= k, so the product
// exceeds n / k by less than n / 2^47 < 1 / k, too little to reach the next whole quotient.
inline constexpr std::array<std::uint64_t, ReciprocalLimit> reciprocals = [] {
  std::array<std::uint64_t, ReciprocalLimit> r{};
  for (int k = 1; k < ReciprocalLimit; ++k)
    r[k] = (std::uint64_t{1} << 47) / static_cast<std::uint64_t>(k) + 1;
  return r;
}();

// n's sign as a mask: all ones when n is negative, else 0.
inline std::uint32_t SignMask(std::int32_t n) {
  return n < 0 ? ~std::uint32_t{0} : 0;
}

// The magnitude of n, |n| <= 32768, given its sign mask.
inline std::uint64_t Magnitude(std::int32_t n, std::uint32_t sign) {
  return (static_cast<std::uint32_t>(n) ^ sign) - sign;
}

// n / k truncated toward zero for |n| <= 32768 and 1 <= k < ReciprocalLimit.
inline std::int32_t QuotientSmall(std::int32_t n, int k) {
  const std::uint32_t sign = SignMask(n);
  const auto q = static_cast<std::uint32_t>((Magnitude(n, sign) * reciprocals[k]) >> 47);
  return static_cast<std::int32_t>((q ^ sign) - sign);
}

// (n * 65536) / k truncated toward zero for |n| <= 32768 and 1 <= k < ReciprocalLimit, wrapping
// to 32 bits (only 32768 * 65536 / 1 leaves them). The product of n * 65536 and the reciprocal
// is the product of n and it shifted 16 places, so it fits 64 bits: shift by 31, not 47.
inline std::int32_t QuotientSmall16(std::int32_t n, int k) {
  const std::uint32_t sign = SignMask(n);
  const auto q = static_cast<std::uint32_t>((Magnitude(n, sign) * reciprocals[k]) >> 31);
  return static_cast<std::int32_t>((q ^ sign) - sign);
}

// XStep, with a reciprocal for dy below ReciprocalLimit.
inline std::int32_t FastXStep(std::int16_t a, std::int16_t b, int dy) {
  if (dy >= ReciprocalLimit) return XStep(a, b, dy);
  return QuotientSmall16(static_cast<std::int16_t>(b - a), dy);
}

// CStep, with a reciprocal for dy below ReciprocalLimit.
inline std::int16_t FastCStep(std::int16_t a, std::int16_t b, int dy) {
  if (dy >= ReciprocalLimit) return CStep(a, b, dy);
  const auto difference = static_cast<std::int16_t>(static_cast<std::int16_t>(b - a) * 256);
  return static_cast<std::int16_t>(QuotientSmall(difference, dy));
}

// The two boundaries in the current row and their steps: x in 16.16, colours 8.8 in the low 16
// bits, all wrapping like the reference's records.
struct Boundaries {
  std::uint32_t lx, rx, lc, rc;
  std::uint32_t lxStep, rxStep, lcStep, rcStep;
};

// Paints count rows from row on, as PaintRow does, stepping the boundaries after each.
template <typename Painter>
inline void PaintRows(Boundaries& b, std::uint8_t* row, int count) {
  for (; count > 0; --count, row += FrameWidth) {
    const auto lx = static_cast<std::int32_t>(b.lx), rx = static_cast<std::int32_t>(b.rx);
    const std::int32_t xl = lx >> 16, xr = rx >> 16;
    const std::int32_t w = xr - xl;
    if (rx >= 0 && lx <= Fixed16(LastColumn) && w > 0) {
      const auto difference = static_cast<std::int16_t>(b.rc - b.lc);
      const auto step = w < ReciprocalLimit
                            ? static_cast<std::int16_t>(QuotientSmall(difference, w))
                            : static_cast<std::int16_t>(difference / static_cast<std::int16_t>(w));
      const auto increment = static_cast<std::uint32_t>(std::int32_t{step});
      // Columns left of the frame are skipped with their colour steps.
      const std::int32_t first = xl < 0 ? 0 : xl;
      const std::uint32_t value = b.lc + static_cast<std::uint32_t>(first - xl) * increment;
      const std::int32_t last = xr < LastColumn ? xr : LastColumn;
      Painter::Paint(row + first, static_cast<int>(last - first) + 1, value, increment);
    }
    b.lx += b.lxStep;
    b.rx += b.rxStep;
    b.lc += b.lcStep;
    b.rc += b.rcStep;
  }
}

// The steps of an edge over dy rows as the boundaries hold them.
inline void EdgeSteps(Corner a, Corner b, int dy, std::uint32_t& xStep, std::uint32_t& cStep) {
  xStep = static_cast<std::uint32_t>(FastXStep(a.x, b.x, dy));
  cStep = static_cast<std::uint32_t>(std::int32_t{FastCStep(a.c, b.c, dy)});
}

// A triangle set up for its walk: the rows first..last inside the frame, and each edge's values
// at its first row inside them and its steps, as the boundaries hold them. The upper short edge
// serves rows up to corner2's, the lower one the rows below.
struct Walk {
  int first, last, corner2, lowerFirst;
  bool shortOnLeft;
  std::uint32_t longX, longC, upperX, upperC, lowerX, lowerC;
  std::uint32_t longXStep, longCStep, upperXStep, upperCStep, lowerXStep, lowerCStep;
};

// Sorts and sets up the corners as WalkTriangle does; false if the triangle paints nothing for
// lying outside the frame or having no height.
inline bool SetUpWalk(Corner p1, Corner p2, Corner p3, Walk& t) {
  SortCorners(p1, p2, p3);
  const std::int16_t y1 = p1.y, y2 = p2.y, y3 = p3.y;
  if (y3 < 0 || y1 > LastRow) return false;
  if (std::min({p1.x, p2.x, p3.x}) > LastColumn) return false;
  if (y3 == y1) return false;

  t.upperXStep = t.upperCStep = t.lowerXStep = t.lowerCStep = 0;
  EdgeSteps(p1, p3, y3 - y1, t.longXStep, t.longCStep);
  if (y2 != y1) EdgeSteps(p1, p2, y2 - y1, t.upperXStep, t.upperCStep);
  if (y3 != y2) EdgeSteps(p2, p3, y3 - y2, t.lowerXStep, t.lowerCStep);
  // The long edge's column at row y2, its fraction dropped, decides which side it is on.
  const auto start = static_cast<std::uint32_t>(Fixed16(p1.x));
  const auto rowsToCorner2 =
      static_cast<std::uint32_t>(std::int32_t{static_cast<std::int16_t>(y2 - y1)});
  t.shortOnLeft = static_cast<std::int32_t>(start + t.longXStep * rowsToCorner2) >> 16 > p2.x;

  // Both edges start at corner 1 and the lower short one a row below corner 2; above the frame
  // they move to row 0 in one step each, the wrapping sum of the single ones.
  t.first = std::max<int>(y1, 0);
  t.last = std::min<int>(y3, LastRow);
  t.corner2 = y2;
  t.lowerFirst = std::max(y2 + 1, 0);
  const auto above = static_cast<std::uint32_t>(t.first - y1);
  const auto belowCorner2 = static_cast<std::uint32_t>(t.lowerFirst - y2);
  t.longX = start + t.longXStep * above;
  t.longC = Fixed8(p1.c) + t.longCStep * above;
  t.upperX = start + t.upperXStep * above;
  t.upperC = Fixed8(p1.c) + t.upperCStep * above;
  t.lowerX = static_cast<std::uint32_t>(Fixed16(p2.x)) + t.lowerXStep * belowCorner2;
  t.lowerC = Fixed8(p2.c) + t.lowerCStep * belowCorner2;
  return true;
}

// The boundaries of a walk's rows from row on, with the given short edge at that row.
inline Boundaries Place(const Walk& t, std::uint32_t longX, std::uint32_t longC, std::uint32_t x,
                        std::uint32_t c, std::uint32_t xStep, std::uint32_t cStep) {
  Boundaries b;
  b.lx = t.shortOnLeft ? x : longX;
  b.rx = t.shortOnLeft ? longX : x;
  b.lc = t.shortOnLeft ? c : longC;
  b.rc = t.shortOnLeft ? longC : c;
  b.lxStep = t.shortOnLeft ? xStep : t.longXStep;
  b.rxStep = t.shortOnLeft ? t.longXStep : xStep;
  b.lcStep = t.shortOnLeft ? cStep : t.longCStep;
  b.rcStep = t.shortOnLeft ? t.longCStep : cStep;
  return b;
}

// WalkTriangle's rows, spans and colours, each span stored by Painter.
template <typename Painter>
inline void FastWalkTriangle(Corner p1, Corner p2, Corner p3, Frame& frame) {
  Walk t;
  if (!SetUpWalk(p1, p2, p3, t)) return;
  int y = t.first;
  std::uint8_t* row = frame.data() + y * FrameWidth;
  std::uint32_t longX = t.longX, longC = t.longC;
  if (y <= t.corner2) {
    // Rows down to corner 2, between the long edge and the upper short one.
    Boundaries b = Place(t, longX, longC, t.upperX, t.upperC, t.upperXStep, t.upperCStep);
    const int upperLast = std::min(t.corner2, t.last);
    PaintRows<Painter>(b, row, upperLast - y + 1);
    if (upperLast == t.last) return;
    row += (upperLast - y + 1) * FrameWidth;
    y = upperLast + 1;
    longX = t.shortOnLeft ? b.rx : b.lx;
    longC = t.shortOnLeft ? b.rc : b.lc;
  }
  // Rows below corner 2, between the long edge and the lower short one.
  Boundaries b = Place(t, longX, longC, t.lowerX, t.lowerC, t.lowerXStep, t.lowerCStep);
  PaintRows<Painter>(b, row, t.last - y + 1);
}

}  // namespace gouraud
