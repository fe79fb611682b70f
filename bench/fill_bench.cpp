// Speed of the two triangle fills on triangles of several sizes, each against a plain memset of
// as many bytes as the fill paints.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "display/display.h"
#include "raster/flat_fill.h"
#include "raster/gouraud_fill.h"

namespace {

struct Sample {
  const char* name;
  std::int16_t x1, y1, x2, y2, x3, y3;
};

constexpr Sample samples[] = {
    {"small", 100, 100, 112, 104, 103, 112},
    {"medium", 100, 60, 170, 90, 120, 140},
    {"large", 20, 10, 300, 60, 90, 190},
    {"full_frame", -16000, -16000, 16000, -16000, 0, 16000},
};

// The number of pixels a flat fill of the sample paints.
int PixelsOf(const Sample& s) {
  auto frame = std::make_unique<Frame>();
  frame->fill(0);
  DrawFlatTriangle(s.x1, s.y1, s.x2, s.y2, s.x3, s.y3, 1, *frame);
  return static_cast<int>(std::count(frame->begin(), frame->end(), 1));
}

void FlatFill(benchmark::State& state) {
  const Sample& s = samples[state.range(0)];
  auto frame = std::make_unique<Frame>();
  for (auto _ : state) {
    DrawFlatTriangle(s.x1, s.y1, s.x2, s.y2, s.x3, s.y3, 17, *frame);
    benchmark::DoNotOptimize(frame->data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(s.name);
  state.SetItemsProcessed(state.iterations() * PixelsOf(s));
}

void GouraudFill(benchmark::State& state) {
  const Sample& s = samples[state.range(0)];
  BuildSpanTable();
  auto frame = std::make_unique<Frame>();
  for (auto _ : state) {
    DrawGouraudTriangle(s.x1, s.y1, 0, s.x2, s.y2, 32, s.x3, s.y3, 16, *frame);
    benchmark::DoNotOptimize(frame->data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(s.name);
  state.SetItemsProcessed(state.iterations() * PixelsOf(s));
}

// One memset of the same number of bytes: the floor for a fill of that size.
void MemsetSamePixels(benchmark::State& state) {
  const Sample& s = samples[state.range(0)];
  const auto pixels = static_cast<std::size_t>(PixelsOf(s));
  auto frame = std::make_unique<Frame>();
  for (auto _ : state) {
    std::memset(frame->data(), 17, pixels);
    benchmark::DoNotOptimize(frame->data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(s.name);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pixels));
}

BENCHMARK(FlatFill)->DenseRange(0, 3);
BENCHMARK(GouraudFill)->DenseRange(0, 3);
BENCHMARK(MemsetSamePixels)->DenseRange(0, 3);

}  // namespace

BENCHMARK_MAIN();
