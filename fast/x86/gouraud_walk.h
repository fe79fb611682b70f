// The Gouraud fill's fast walk, written once for the x86 levels: the same rows, spans and colours
// as the plain fill, with the edges kept in registers, the rows above and below corner 2 walked
// as two runs without a per-row test for the switch, and the divisions by small row counts and
// span widths done as one multiplication by a reciprocal, which gives the same quotients. Each
// span is stored by the level's own Painter: Painter::Paint(p, count, value, increment) stores
// count (1..320) pixels from p on, pixel k the integer part of the low 16 bits of
// value + k * increment.
#pragma once

#include <cstdint>

#include "display/display.h"
#include "fast/level_namespace.h"

namespace fast::FACETOR_LEVEL {

inline constexpr int GouraudLastColumn = FrameWidth - 1;
inline constexpr int GouraudLastRow = FrameHeight - 1;

// Divisors below this have a reciprocal; larger ones are divided.
inline constexpr int ReciprocalLimit = 512;

// reciprocals[k] = floor(2^47 / k) + 1. For 0 <= n and n * k < 2^47, (n * reciprocals[k]) >> 47
// is floor(n / k): the multiplier exceeds 2^47 / k by e / k with 0 < e <= k, so the product
// exceeds n / k by less than n / 2^47 < 1 / k, too little to reach the next whole quotient.
struct GouraudReciprocals {
  std::uint64_t of[ReciprocalLimit];
  constexpr GouraudReciprocals() : of{} {
    for (int k = 1; k < ReciprocalLimit; ++k)
      of[k] = (std::uint64_t{1} << 47) / static_cast<std::uint64_t>(k) + 1;
  }
};
inline constexpr GouraudReciprocals gouraudReciprocals;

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
  const auto q = static_cast<std::uint32_t>((Magnitude(n, sign) * gouraudReciprocals.of[k]) >> 47);
  return static_cast<std::int32_t>((q ^ sign) - sign);
}

// (n * 65536) / k truncated toward zero for |n| <= 32768 and 1 <= k < ReciprocalLimit, wrapping
// to 32 bits (only 32768 * 65536 / 1 leaves them). The product of n * 65536 and the reciprocal
// is the product of n and it shifted 16 places, so it fits 64 bits: shift by 31, not 47.
inline std::int32_t QuotientSmall16(std::int32_t n, int k) {
  const std::uint32_t sign = SignMask(n);
  const auto q = static_cast<std::uint32_t>((Magnitude(n, sign) * gouraudReciprocals.of[k]) >> 31);
  return static_cast<std::int32_t>((q ^ sign) - sign);
}

// The 16.16 step of x from a to b over dy rows, as the plain fill takes it: the x difference in
// 16 bits, the quotient in 32 by dy taken as a signed 16-bit number, -2^31 / -1 wrapping.
inline std::int32_t XStepOf(std::int16_t a, std::int16_t b, int dy) {
  const auto difference = static_cast<std::int16_t>(b - a);
  if (dy < ReciprocalLimit) return QuotientSmall16(difference, dy);
  const std::int32_t divisor = static_cast<std::int16_t>(dy);
  const auto wide = static_cast<std::int32_t>(static_cast<std::uint32_t>(difference) << 16);
  return divisor == -1 ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(wide))
                       : wide / divisor;
}

// The 8.8 colour step from a to b over dy rows, all in 16 bits, as the plain fill takes it.
inline std::int16_t CStepOf(std::int16_t a, std::int16_t b, int dy) {
  const auto difference = static_cast<std::int16_t>(static_cast<std::int16_t>(b - a) * 256);
  if (dy < ReciprocalLimit) return static_cast<std::int16_t>(QuotientSmall(difference, dy));
  return static_cast<std::int16_t>(difference / static_cast<std::int16_t>(dy));
}

// One corner: its pixel and its colour.
struct GouraudCorner {
  std::int16_t x, y, c;
};

// Sorts the corners top to bottom as the plain fill does: 1 with 2, 1 with 3, 2 with 3, tied
// corners keeping their order.
inline void SortByRow(GouraudCorner& a, GouraudCorner& b, GouraudCorner& c) {
  const auto order = [](GouraudCorner& upper, GouraudCorner& lower) {
    if (upper.y <= lower.y) return;
    const GouraudCorner was = upper;
    upper = lower;
    lower = was;
  };
  order(a, b);
  order(a, c);
  order(b, c);
}

// The two boundaries in the current row and their steps: x in 16.16, colours 8.8 in the low 16
// bits, all wrapping like the plain fill's edge records.
struct Boundaries {
  std::uint32_t lx, rx, lc, rc;
  std::uint32_t lxStep, rxStep, lcStep, rcStep;
};

// Paints count rows from row on, as the plain fill paints a row, stepping the boundaries after
// each.
template <typename Painter>
inline void PaintGouraudRows(Boundaries& b, std::uint8_t* row, int count) {
  for (; count > 0; --count, row += FrameWidth) {
    const auto lx = static_cast<std::int32_t>(b.lx), rx = static_cast<std::int32_t>(b.rx);
    const std::int32_t xl = lx >> 16, xr = rx >> 16;
    const std::int32_t w = xr - xl;
    if (rx >= 0 && lx <= GouraudLastColumn * 65536 && w > 0) {
      const auto difference = static_cast<std::int16_t>(b.rc - b.lc);
      const auto step = w < ReciprocalLimit
                            ? static_cast<std::int16_t>(QuotientSmall(difference, w))
                            : static_cast<std::int16_t>(difference / static_cast<std::int16_t>(w));
      const auto increment = static_cast<std::uint32_t>(std::int32_t{step});
      // Columns left of the frame are skipped with their colour steps.
      const std::int32_t first = xl < 0 ? 0 : xl;
      const std::uint32_t value = b.lc + static_cast<std::uint32_t>(first - xl) * increment;
      const std::int32_t last = xr < GouraudLastColumn ? xr : GouraudLastColumn;
      Painter::Paint(row + first, static_cast<int>(last - first) + 1, value, increment);
    }
    b.lx += b.lxStep;
    b.rx += b.rxStep;
    b.lc += b.lcStep;
    b.rc += b.rcStep;
  }
}

// The steps of an edge over dy rows as the boundaries hold them.
inline void EdgeSteps(GouraudCorner a, GouraudCorner b, int dy, std::uint32_t& xStep,
                      std::uint32_t& cStep) {
  xStep = static_cast<std::uint32_t>(XStepOf(a.x, b.x, dy));
  cStep = static_cast<std::uint32_t>(std::int32_t{CStepOf(a.c, b.c, dy)});
}

// A triangle set up for its walk: the rows first..last inside the frame, and each edge's values
// at its first row inside them and its steps, as the boundaries hold them. The upper short edge
// serves rows up to corner2's, the lower one the rows below.
struct GouraudWalk {
  int first, last, corner2, lowerFirst;
  bool shortOnLeft;
  std::uint32_t longX, longC, upperX, upperC, lowerX, lowerC;
  std::uint32_t longXStep, longCStep, upperXStep, upperCStep, lowerXStep, lowerCStep;
};

// Sorts and sets up the corners as the plain fill does; false if the triangle paints nothing for
// lying outside the frame or having no height.
inline bool SetUpWalk(GouraudCorner p1, GouraudCorner p2, GouraudCorner p3, GouraudWalk& t) {
  SortByRow(p1, p2, p3);
  const std::int16_t y1 = p1.y, y2 = p2.y, y3 = p3.y;
  if (y3 < 0 || y1 > GouraudLastRow) return false;
  if (p1.x > GouraudLastColumn && p2.x > GouraudLastColumn && p3.x > GouraudLastColumn)
    return false;
  if (y3 == y1) return false;

  t.upperXStep = t.upperCStep = t.lowerXStep = t.lowerCStep = 0;
  EdgeSteps(p1, p3, y3 - y1, t.longXStep, t.longCStep);
  if (y2 != y1) EdgeSteps(p1, p2, y2 - y1, t.upperXStep, t.upperCStep);
  if (y3 != y2) EdgeSteps(p2, p3, y3 - y2, t.lowerXStep, t.lowerCStep);
  // The long edge's column at row y2, its fraction dropped, decides which side it is on.
  const auto start = static_cast<std::uint32_t>(p1.x) << 16;
  const auto rowsToCorner2 =
      static_cast<std::uint32_t>(std::int32_t{static_cast<std::int16_t>(y2 - y1)});
  t.shortOnLeft = static_cast<std::int32_t>(start + t.longXStep * rowsToCorner2) >> 16 > p2.x;

  // Both edges start at corner 1 and the lower short one a row below corner 2; above the frame
  // they move to row 0 in one step each, the wrapping sum of the single ones.
  t.first = y1 > 0 ? y1 : 0;
  t.last = y3 < GouraudLastRow ? y3 : GouraudLastRow;
  t.corner2 = y2;
  t.lowerFirst = y2 + 1 > 0 ? y2 + 1 : 0;
  const auto above = static_cast<std::uint32_t>(t.first - y1);
  const auto belowCorner2 = static_cast<std::uint32_t>(t.lowerFirst - y2);
  const auto colour = [](std::int16_t c) { return static_cast<std::uint32_t>(c) << 8 & 0xFFFF; };
  t.longX = start + t.longXStep * above;
  t.longC = colour(p1.c) + t.longCStep * above;
  t.upperX = start + t.upperXStep * above;
  t.upperC = colour(p1.c) + t.upperCStep * above;
  t.lowerX = (static_cast<std::uint32_t>(p2.x) << 16) + t.lowerXStep * belowCorner2;
  t.lowerC = colour(p2.c) + t.lowerCStep * belowCorner2;
  return true;
}

// The boundaries of a walk's rows from row on, with the given short edge at that row.
inline Boundaries Place(const GouraudWalk& t, std::uint32_t longX, std::uint32_t longC,
                        std::uint32_t x, std::uint32_t c, std::uint32_t xStep,
                        std::uint32_t cStep) {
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

// The plain fill's rows, spans and colours, each span stored by Painter.
template <typename Painter>
inline void WalkGouraudTriangle(GouraudCorner p1, GouraudCorner p2, GouraudCorner p3,
                                std::uint8_t* frame) {
  GouraudWalk t;
  if (!SetUpWalk(p1, p2, p3, t)) return;
  int y = t.first;
  std::uint8_t* row = frame + y * FrameWidth;
  std::uint32_t longX = t.longX, longC = t.longC;
  if (y <= t.corner2) {
    // Rows down to corner 2, between the long edge and the upper short one.
    Boundaries b = Place(t, longX, longC, t.upperX, t.upperC, t.upperXStep, t.upperCStep);
    const int upperLast = t.corner2 < t.last ? t.corner2 : t.last;
    PaintGouraudRows<Painter>(b, row, upperLast - y + 1);
    if (upperLast == t.last) return;
    row += (upperLast - y + 1) * FrameWidth;
    y = upperLast + 1;
    longX = t.shortOnLeft ? b.rx : b.lx;
    longC = t.shortOnLeft ? b.rc : b.lc;
  }
  // Rows below corner 2, between the long edge and the lower short one.
  Boundaries b = Place(t, longX, longC, t.lowerX, t.lowerC, t.lowerXStep, t.lowerCStep);
  PaintGouraudRows<Painter>(b, row, t.last - y + 1);
}

}  // namespace fast::FACETOR_LEVEL
