// The Gouraud fill on arbitrary triangles: a frame of up to 16 triangles painted at every level
// with a fill of its own must be, byte for byte, the frame the plain fill paints with its
// unrolled sequence, and no level may write outside the frame.
#include <cstdint>

#include "fuzz/fill_check.h"
#include "raster/gouraud_fill.h"
#include "tests/support/levels.h"

namespace {

GuardedFrame reference;
GuardedFrame other;

constexpr int MaxTriangles = 16;

struct Triangle {
  std::int16_t x[3], y[3], c[3];
};

// Paints the triangles into frame at the level.
void Paint(fast::EngineLevel level, const Triangle* triangles, int count, GuardedFrame& frame) {
  const AtLevel at(level);
  frame.Reset(0x5A);
  for (int i = 0; i < count; ++i) {
    const Triangle& t = triangles[i];
    DrawGouraudTriangle(t.x[0], t.y[0], t.c[0], t.x[1], t.y[1], t.c[1], t.x[2], t.y[2], t.c[2],
                        frame.frame);
  }
  CheckGuards(frame, "DrawGouraudTriangle");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  BuildSpanTable();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Values in(data, size);
  Triangle triangles[MaxTriangles];
  int count = 0;
  // Each triangle: a mode byte that folds some coordinates near the frame, then nine values.
  for (std::size_t used = 0; count < MaxTriangles && used + 19 <= size; used += 19) {
    const std::uint8_t mode = in.Byte();
    Triangle& t = triangles[count++];
    for (int k = 0; k < 3; ++k) {
      ReadCorner(in, mode, k, t.x[k], t.y[k]);
      t.c[k] = (mode & 0x40) != 0 ? in.Next() : static_cast<std::int16_t>(in.Next() & 0xFF);
    }
  }
  Paint(fast::EngineLevel::Plain, triangles, count, reference);
  for (const fast::EngineLevel level : LevelsWithOwnWay(Stage::GouraudFill)) {
    Paint(level, triangles, count, other);
    if (other.frame != reference.frame)
      Finding(std::string("the ") + fast::LevelName(level) +
              " level paints other bytes than the plain fill's unrolled sequence");
  }
  return 0;
}
