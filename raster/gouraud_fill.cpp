#include "raster/gouraud_fill.h"

#include "raster/gouraud_simd.h"
#include "raster/gouraud_walk.h"
#include "runtime/processor.h"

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

// The span stored one pixel a step by the unrolled sequence.
struct TableSpan {
  static void Paint(std::uint8_t* p, int count, std::uint32_t value, std::uint32_t increment) {
    // Enter the sequence so that exactly count steps remain; step k stores at byte k of a
    // window that ends right after the span's last pixel.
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
};

#undef FACETOR_SPAN_STEP64
#undef FACETOR_SPAN_STEP16
#undef FACETOR_SPAN_STEP4
#undef FACETOR_SPAN_STEP

// The fill with every span stored by the unrolled sequence; a function of its own, so that the
// choice of way in DrawGouraudTriangle is only a jump.
[[gnu::noinline]] void DrawGouraudTriangleTable(std::int16_t x1, std::int16_t y1, std::int16_t c1,
                                                std::int16_t x2, std::int16_t y2, std::int16_t c2,
                                                std::int16_t x3, std::int16_t y3, std::int16_t c3,
                                                Frame& frame) {
  gouraud::WalkTriangle<TableSpan>({x1, y1, c1}, {x2, y2, c2}, {x3, y3, c3}, frame);
}

// The fastest way of storing spans this processor has.
GouraudSpan FastestSpan() {
  if (HasGouraudSpan(GouraudSpan::Avx512)) return GouraudSpan::Avx512;
  if (HasGouraudSpan(GouraudSpan::Avx2)) return GouraudSpan::Avx2;
  if (HasGouraudSpan(GouraudSpan::Sse2)) return GouraudSpan::Sse2;
  return GouraudSpan::Table;
}

}  // namespace

GouraudSpan gouraudSpan = FastestSpan();

#if FACETOR_GOURAUD_SIMD
namespace {
// What the processor has, read once at start-up: a way set that it lacks falls back to SSE2, and
// choosing the way for a triangle tests a flag, not the processor.
const bool hasAvx2 = ProcessorHasAvx2();
const bool hasAvx512 = ProcessorHasAvx512();
}  // namespace
#endif

// Prepares spanTable: the byte offset into the unrolled sequence for a span of n + 1 pixels.
void BuildSpanTable() {
  for (int n = 0; n <= LastColumn; ++n)
    spanTable[n] = static_cast<std::uint16_t>(StepBytes * (LastColumn - n));
}

// Whether this build and processor have that way of storing spans.
bool HasGouraudSpan(GouraudSpan span) {
  switch (span) {
    case GouraudSpan::Table:
      return true;
#if FACETOR_GOURAUD_SIMD
    case GouraudSpan::Sse2:
      return true;
    case GouraudSpan::Avx2:
      return ProcessorHasAvx2();
    case GouraudSpan::Avx512:
      return ProcessorHasAvx512();
#endif
    default:
      return false;
  }
}

// Paints a triangle with colours interpolated between its corners, clipped to the frame.
void DrawGouraudTriangle(std::int16_t x1, std::int16_t y1, std::int16_t c1, std::int16_t x2,
                         std::int16_t y2, std::int16_t c2, std::int16_t x3, std::int16_t y3,
                         std::int16_t c3, Frame& frame) {
#if FACETOR_GOURAUD_SIMD
  if (gouraudSpan == GouraudSpan::Avx512 && hasAvx512)
    return DrawGouraudTriangleAvx512(x1, y1, c1, x2, y2, c2, x3, y3, c3, frame);
  if (gouraudSpan == GouraudSpan::Avx2 && hasAvx2)
    return DrawGouraudTriangleAvx2(x1, y1, c1, x2, y2, c2, x3, y3, c3, frame);
  if (gouraudSpan != GouraudSpan::Table)
    return DrawGouraudTriangleSse2(x1, y1, c1, x2, y2, c2, x3, y3, c3, frame);
#endif
  DrawGouraudTriangleTable(x1, y1, c1, x2, y2, c2, x3, y3, c3, frame);
}
