// The flat fill on arbitrary corners and colours: it writes only the frame, only the colour, and
// within the fill's exact range only inside the corners' bounding box, whatever their order; and
// every level with a fill of its own paints, byte for byte, the frame the plain fill paints.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "fuzz/fill_check.h"
#include "raster/flat_fill.h"
#include "tests/support/levels.h"

namespace {

GuardedFrame painted;
GuardedFrame reordered;
GuardedFrame plain;
GuardedFrame other;

// Paints the triangle at the level over a background in which each byte differs from its
// neighbours, so that a store that puts bytes back from elsewhere shows.
void PaintOver(fast::EngineLevel level, const std::int16_t (&x)[3], const std::int16_t (&y)[3],
               std::int16_t colour, GuardedFrame& frame) {
  const AtLevel at(level);
  frame.Reset(0);
  for (std::size_t i = 0; i < frame.frame.size(); ++i)
    frame.frame[i] = static_cast<std::uint8_t>(i * 7 + 3);
  DrawFlatTriangle(x[0], y[0], x[1], y[1], x[2], y[2], colour, frame.frame);
  CheckGuards(frame, "DrawFlatTriangle");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Values in(data, size);
  const std::uint8_t mode = in.Byte();
  std::int16_t x[3], y[3];
  for (int k = 0; k < 3; ++k) ReadCorner(in, mode, k, x[k], y[k]);
  const std::int16_t colour = in.Next();
  const auto byte = static_cast<std::uint8_t>(colour & 0xFF);
  const auto background = static_cast<std::uint8_t>(~byte);

  PaintOver(fast::EngineLevel::Plain, x, y, colour, plain);
  for (const fast::EngineLevel level : LevelsWithOwnWay(Stage::FlatFill)) {
    PaintOver(level, x, y, colour, other);
    if (other.frame != plain.frame)
      Finding(std::string("the ") + fast::LevelName(level) +
              " level paints other bytes than the plain fill");
  }

  painted.Reset(background);
  DrawFlatTriangle(x[0], y[0], x[1], y[1], x[2], y[2], colour, painted.frame);
  CheckGuards(painted, "DrawFlatTriangle");
  for (std::uint8_t pixel : painted.frame)
    if (pixel != background && pixel != byte) Finding("a pixel in another colour than the fill's");

  if (!WithinLimits(x[0], x[1], x[2]) || !WithinLimits(y[0], y[1], y[2])) return 0;
  const Painted p = PaintedOf(painted.frame, background);
  if (p.count > 0 &&
      (p.xlo < std::min({x[0], x[1], x[2]}) || p.xhi > std::max({x[0], x[1], x[2]}) ||
       p.ylo < std::min({y[0], y[1], y[2]}) || p.yhi > std::max({y[0], y[1], y[2]})))
    Finding("a pixel outside the corners' bounding box");

  // Every order of the corners paints the same pixels.
  int order[3] = {0, 1, 2};
  while (std::next_permutation(order, order + 3)) {
    reordered.Reset(background);
    DrawFlatTriangle(x[order[0]], y[order[0]], x[order[1]], y[order[1]], x[order[2]], y[order[2]],
                     colour, reordered.frame);
    if (reordered.frame != painted.frame) Finding("another order of the corners paints otherwise");
  }
  return 0;
}
