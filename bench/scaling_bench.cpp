// How the frame pass grows with the object: UV spheres of 100, 200, 400 and 800 faces at one
// radius, and the 800-face sphere at three radii, so that faces and painted pixels vary apart.
#include <benchmark/benchmark.h>

#include "bench/support.h"
#include "geometry/render.h"
#include "shading/classify.h"

namespace {

constexpr int FirstScalingSlot = 20;

// One sphere of the series: its bands and segments give its faces, its radius its pixels.
struct SphereSize {
  int segments, bands, radius;
};

constexpr SphereSize sizes[] = {
    {10, 6, 90}, {10, 11, 90}, {20, 11, 90}, {20, 21, 90}, {20, 21, 30}, {20, 21, 60},
};

// Frames averaged for the pixel and face counts: every angle the spin reaches once.
constexpr int CountedFrames = 360;

// Loads a sphere of the series into its own slot and measures, over a full turn, how many faces
// and pixels a frame paints on average.
int PrepareSphere(int index, bool gouraud, double& visible, double& pixels) {
  const SphereSize& size = sizes[index];
  const int slot = FirstScalingSlot + index;
  bench::Prepare(slot, bench::WriteSphere(size.segments, size.bands, size.radius));
  visible = 0;
  pixels = 0;
  for (int frame = 0; frame < CountedFrames; ++frame) {
    const bench::FrameRecord record{bench::RecordPass(slot, {1, 2, 1}, gouraud)};
    visible += static_cast<double>(record[0].triangles.size());
    pixels += bench::PaintedPixels(record);
  }
  visible /= CountedFrames;
  pixels /= CountedFrames;
  return slot;
}

// The frame pass of one sphere of the series.
void ScalingPass(benchmark::State& state, bool gouraud) {
  double visible = 0, pixels = 0;
  const auto slot = static_cast<std::int16_t>(
      PrepareSphere(static_cast<int>(state.range(0)), gouraud, visible, pixels));
  for (auto _ : state) {
    if (gouraud)
      RenderObjectGouraud(slot, 1, 2, 1);
    else
      RenderObjectFlat(slot, 1, 2, 1);
    benchmark::ClobberMemory();
  }
  state.counters["faces"] = SlotObject(slot).faceCount;
  state.counters["points"] = SlotObject(slot).pointCount;
  state.counters["visible"] = visible;
  state.counters["pixels"] = pixels;
  state.counters["radius"] = sizes[state.range(0)].radius;
}

// The flat pass of one sphere of the series.
void ScalingFlat(benchmark::State& state) {
  ScalingPass(state, false);
}

// The Gouraud pass of one sphere of the series.
void ScalingGouraud(benchmark::State& state) {
  ScalingPass(state, true);
}

BENCHMARK(ScalingFlat)->DenseRange(0, 5);
BENCHMARK(ScalingGouraud)->DenseRange(0, 5);

}  // namespace
