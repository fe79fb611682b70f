// The Gouraud fill on arbitrary corners and colours: it writes only the frame, and within the
// fill's exact range only below the top row of the corners' bounding box, in colours between
// the corners' colours; with three distinct rows the corners' order does not matter.
#include <algorithm>
#include <cstdint>

#include "fuzz/fill_check.h"
#include "raster/gouraud_fill.h"

namespace {

GuardedFrame painted;
GuardedFrame reordered;

// A corner colour: a shade level 0..32, a palette index 0..255 or any 16-bit value.
std::int16_t Colour(std::int16_t raw, int kind) {
  if (kind == 0) return static_cast<std::int16_t>(static_cast<std::uint16_t>(raw) % 33);
  if (kind == 1) return static_cast<std::int16_t>(raw & 0xFF);
  return raw;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  BuildSpanTable();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Values in(data, size);
  const std::uint8_t mode = in.Byte();
  const int colourKind = in.Byte() % 3;
  std::int16_t x[3], y[3], c[3];
  for (int k = 0; k < 3; ++k) {
    ReadCorner(in, mode, k, x[k], y[k]);
    c[k] = Colour(in.Next(), colourKind);
  }
  const int cmin = std::min({c[0], c[1], c[2]});
  const int cmax = std::max({c[0], c[1], c[2]});
  const bool exact = WithinLimits(x[0], x[1], x[2]) && WithinLimits(y[0], y[1], y[2]) &&
                     cmin >= 0 && cmax <= 255 && cmax - cmin <= 127;
  // Outside the colours the fill can paint, so that every painted pixel shows.
  const auto background = static_cast<std::uint8_t>(exact ? (cmax + 1) & 0xFF : 0xA5);

  painted.Reset(background);
  DrawGouraudTriangle(x[0], y[0], c[0], x[1], y[1], c[1], x[2], y[2], c[2], painted.frame);
  CheckGuards(painted, "DrawGouraudTriangle");

  if (exact) {
    for (std::uint8_t pixel : painted.frame)
      if (pixel != background && (pixel < cmin || pixel > cmax))
        Finding("a colour outside the corners' colours");
    const Painted p = PaintedOf(painted.frame, background);
    if (p.count > 0 &&
        (p.xlo < std::min({x[0], x[1], x[2]}) || p.xhi > std::max({x[0], x[1], x[2]}) ||
         p.ylo <= std::min({y[0], y[1], y[2]}) || p.yhi > std::max({y[0], y[1], y[2]})))
      Finding("a pixel outside the corners' bounding box, or in the top row");
  }

  if (y[0] == y[1] || y[1] == y[2] || y[0] == y[2]) return 0;
  int order[3] = {0, 1, 2};
  while (std::next_permutation(order, order + 3)) {
    reordered.Reset(background);
    const int a = order[0], b = order[1], d = order[2];
    DrawGouraudTriangle(x[a], y[a], c[a], x[b], y[b], c[b], x[d], y[d], c[d], reordered.frame);
    if (reordered.frame != painted.frame)
      Finding("another order of distinct rows paints otherwise");
  }
  return 0;
}
