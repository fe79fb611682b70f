// The Gouraud fill's ways of storing spans on arbitrary triangles: a frame of up to 16 triangles
// painted with each fast way must be, byte for byte, the frame the unrolled sequence paints, and
// no way may write outside the frame.
#include <cstdint>

#include "fuzz/fill_check.h"
#include "raster/gouraud_fill.h"

namespace {

GuardedFrame reference;
GuardedFrame fast;

constexpr int MaxTriangles = 16;

struct Triangle {
  std::int16_t x[3], y[3], c[3];
};

// Paints the triangles into frame, storing the spans the given way.
void Paint(GouraudSpan span, const Triangle* triangles, int count, GuardedFrame& frame) {
  gouraudSpan = span;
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
  const GouraudSpan chosen = gouraudSpan;
  Paint(GouraudSpan::Table, triangles, count, reference);
  for (const GouraudSpan span : {GouraudSpan::Sse2, GouraudSpan::Avx2, GouraudSpan::Avx512}) {
    if (!HasGouraudSpan(span)) continue;
    Paint(span, triangles, count, fast);
    if (fast.frame != reference.frame)
      Finding("a fast way of storing spans paints other bytes than the unrolled sequence");
  }
  gouraudSpan = chosen;
  return 0;
}
