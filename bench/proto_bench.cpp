// The SSE2 Gouraud span beside the engine's fill it would replace, on its own and in the whole
// Gouraud pass. It first proves on random triangles that it paints the engine's bytes; a difference
// fails the benchmark. The rotation and projection stages are timed here on their own too.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>

#include "bench/prototypes.h"
#include "bench/support.h"
#include "geometry/angles.h"
#include "geometry/transform.h"
#include "raster/gouraud_fill.h"
#include "runtime/checked.h"
#include "shading/classify.h"
#include "shading/sort.h"

namespace {

using bench::Model;

// Whether the SSE2 fill paints the engine's bytes for random triangles, in and far out of frame.
bool CheckSimdFill() {
  std::mt19937 random(2);
  std::uniform_int_distribution<int> near(-100, 420), far(-5000, 5000), colour(0, 127);
  auto ours = std::make_unique<Frame>();
  auto simd = std::make_unique<Frame>();
  for (int i = 0; i < 20000; ++i) {
    auto& d = i % 4 == 0 ? far : near;
    std::int16_t v[9];
    for (int k = 0; k < 9; ++k)
      v[k] = static_cast<std::int16_t>(k % 3 == 2 ? colour(random) : d(random));
    ours->fill(255);
    simd->fill(255);
    DrawGouraudTriangle(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], *ours);
    bench::DrawGouraudTriangleSimd(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], *simd);
    if (*ours != *simd) return false;
  }
  return true;
}

// The fill check, made once.
bool SimdFillAgrees() {
  static const bool agrees = CheckSimdFill();
  return agrees;
}

// The engine's rotation stage.
void TransformEngine(benchmark::State& state) {
  const auto model = static_cast<Model>(state.range(0));
  Object3D& object = SlotObject(bench::SlotOf(model));
  for (auto _ : state) {
    object.spin = bench::SpinOf(model);
    AdvanceAngles(object);
    TransformObject(object);
    benchmark::ClobberMemory();
  }
  state.SetLabel(bench::NameOf(model));
}

// The engine's projection stage.
void ProjectEngine(benchmark::State& state) {
  const auto model = static_cast<Model>(state.range(0));
  Object3D& object = SlotObject(bench::SlotOf(model));
  for (auto _ : state) {
    ProjectObject(object);
    benchmark::ClobberMemory();
  }
  state.SetLabel(bench::NameOf(model));
}

// Every model of pass_bench.cpp.
void Models(benchmark::internal::Benchmark* b) {
  for (const Model model : {Model::Cube, Model::Thing, Model::Knot, Model::Sphere})
    b->Arg(static_cast<int>(model));
}

BENCHMARK(TransformEngine)->Apply(Models);
BENCHMARK(ProjectEngine)->Apply(Models);

// The Gouraud fill samples of fill_bench.cpp, painted by the SSE2 prototype.
struct Sample {
  std::int16_t x1, y1, x2, y2, x3, y3;
};
constexpr Sample samples[] = {
    {100, 100, 104, 102, 101, 105},
    {100, 60, 150, 80, 115, 102},
    {20, 10, 300, 60, 90, 190},
    {-16000, -16000, 16000, -16000, 0, 16000},
};

// One Gouraud fill of a sample by the SSE2 prototype.
void GouraudFillSimd(benchmark::State& state) {
  if (!SimdFillAgrees()) {
    state.SkipWithError("the SSE2 fill paints other bytes");
    return;
  }
  const Sample& s = samples[state.range(0)];
  auto frame = std::make_unique<Frame>();
  for (auto _ : state) {
    bench::DrawGouraudTriangleSimd(s.x1, s.y1, 0, s.x2, s.y2, 32, s.x3, s.y3, 16, *frame);
    benchmark::DoNotOptimize(frame->data());
    benchmark::ClobberMemory();
  }
  frame->fill(255);
  bench::DrawGouraudTriangleSimd(s.x1, s.y1, 0, s.x2, s.y2, 32, s.x3, s.y3, 16, *frame);
  const auto pixels = std::count_if(frame->begin(), frame->end(), [](auto v) { return v != 255; });
  state.counters["pixels"] = static_cast<double>(pixels);
  state.SetItemsProcessed(state.iterations() * pixels);
}
BENCHMARK(GouraudFillSimd)->DenseRange(0, 3);

// The whole Gouraud pass with the SSE2 span, beside RenderGouraud of pass_bench.cpp; the other
// stages are the engine's own.
void RenderGouraudPrototypes(benchmark::State& state) {
  const auto model = static_cast<Model>(state.range(0));
  if (!SimdFillAgrees()) {
    state.SkipWithError("the SSE2 fill paints other bytes");
    return;
  }
  Object3D& object = SlotObject(bench::SlotOf(model));
  for (auto _ : state) {
    object.spin = bench::SpinOf(model);
    AdvanceAngles(object);
    TransformObject(object);
    ProjectObject(object);
    ClassifyFaces(object);
    SortDrawList(1, visibleCount, object.drawList);
    for (int i = visibleCount; i >= 1; --i) {
      const Face& face = object.faces[object.drawList[i].face];
      if (face.hidden != 0) continue;
      std::int16_t c[3];
      for (int k = 1; k <= 3; ++k)
        c[k - 1] =
            static_cast<std::uint8_t>(CheckRange(object.vertexShades[face.vertex[k]], 0, 255));
      bench::DrawGouraudTriangleSimd(face.corners[1].x, face.corners[1].y, c[0], face.corners[2].x,
                                     face.corners[2].y, c[1], face.corners[3].x, face.corners[3].y,
                                     c[2], *backBuffer);
    }
    benchmark::ClobberMemory();
  }
  state.SetLabel(bench::NameOf(model));
}
BENCHMARK(RenderGouraudPrototypes)->Apply(Models);

}  // namespace
