// Speed of the two triangle fills on triangles of about 10, 1,000, 20,000 and 64,000 pixels,
// both also at each level with a fill of its own, each beside a plain memset of as many bytes as
// the fill paints.
// scripts/bench divides their pixel rates by the store rate of Memset64000 from the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "display/display.h"
#include "raster/flat_fill.h"
#include "raster/gouraud_fill.h"
#include "tests/support/levels.h"

namespace {

struct Sample {
  const char* name;
  std::int16_t x1, y1, x2, y2, x3, y3;
};

constexpr Sample samples[] = {
    {"small", 100, 100, 104, 102, 101, 105},
    {"medium", 100, 60, 150, 80, 115, 102},
    {"large", 20, 10, 300, 60, 90, 190},
    {"full_frame", -16000, -16000, 16000, -16000, 0, 16000},
};

// The corner colours of the Gouraud samples: the whole shade range across the triangle.
constexpr std::int16_t c1 = 0, c2 = 32, c3 = 16;

// Paints sample s with the flat fill, or the Gouraud fill, into frame.
void PaintSample(const Sample& s, bool gouraud, Frame& frame) {
  if (gouraud)
    DrawGouraudTriangle(s.x1, s.y1, c1, s.x2, s.y2, c2, s.x3, s.y3, c3, frame);
  else
    DrawFlatTriangle(s.x1, s.y1, s.x2, s.y2, s.x3, s.y3, 17, frame);
}

// The number of pixels a fill of the sample paints; the two fills' rules paint different edges.
std::int64_t PixelsOf(const Sample& s, bool gouraud) {
  auto frame = std::make_unique<Frame>();
  frame->fill(255);  // no colour either fill paints here
  PaintSample(s, gouraud, *frame);
  return std::count_if(frame->begin(), frame->end(), [](std::uint8_t v) { return v != 255; });
}

// Times one fill of a sample and reports its pixels.
void Fill(benchmark::State& state, bool gouraud) {
  const Sample& s = samples[state.range(0)];
  auto frame = std::make_unique<Frame>();
  for (auto _ : state) {
    PaintSample(s, gouraud, *frame);
    benchmark::DoNotOptimize(frame->data());
    benchmark::ClobberMemory();
  }
  const std::int64_t pixels = PixelsOf(s, gouraud);
  state.SetLabel(s.name);
  state.counters["pixels"] = static_cast<double>(pixels);
  state.SetItemsProcessed(state.iterations() * pixels);
}

// The flat fill of one sample.
void FlatFill(benchmark::State& state) {
  Fill(state, false);
}

// The Gouraud fill of one sample.
void GouraudFill(benchmark::State& state) {
  Fill(state, true);
}

// One memset of as many bytes as the flat fill paints: the floor for a fill of that size.
void MemsetSamePixels(benchmark::State& state) {
  const Sample& s = samples[state.range(0)];
  const std::int64_t pixels = PixelsOf(s, false);
  auto frame = std::make_unique<Frame>();
  for (auto _ : state) {
    std::memset(frame->data(), 17, static_cast<std::size_t>(pixels));
    benchmark::DoNotOptimize(frame->data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(s.name);
  state.counters["pixels"] = static_cast<double>(pixels);
  state.SetItemsProcessed(state.iterations() * pixels);
}

// One fill of one sample at a level (range(1) as EngineLevel); a level the processor lacks is
// skipped.
void FillAtLevel(benchmark::State& state, bool gouraud) {
  const auto level = static_cast<fast::EngineLevel>(state.range(1));
  if (!fast::HasLevel(level)) {
    state.SkipWithError("this processor lacks that level");
    return;
  }
  const AtLevel at(level);
  Fill(state, gouraud);
}

// The Gouraud fill of one sample at a level: plain, with the unrolled sequence, SSE2, AVX2 or
// AVX-512.
void GouraudFillSpan(benchmark::State& state) {
  FillAtLevel(state, true);
}

// The flat fill of one sample at a level: plain, SSE2, AVX2 or AVX-512.
void FlatFillWalk(benchmark::State& state) {
  FillAtLevel(state, false);
}

// The levels with fills of their own: plain, SSE2, AVX2, AVX-512.
const std::vector<std::int64_t> FillLevels = {0, 2, 3, 4};

BENCHMARK(FlatFill)->DenseRange(0, 3);
BENCHMARK(FlatFillWalk)->ArgsProduct({{0, 1, 2, 3}, FillLevels});
BENCHMARK(GouraudFill)->DenseRange(0, 3);
BENCHMARK(GouraudFillSpan)->ArgsProduct({{0, 1, 2, 3}, FillLevels});
BENCHMARK(MemsetSamePixels)->DenseRange(0, 3);

}  // namespace
