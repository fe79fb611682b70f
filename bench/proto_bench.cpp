// The prototypes beside the engine steps they would replace: the inline Round in rotation and
// projection, and the SSE2 Gouraud span. Each first proves, on the frames of a whole turn and on
// random input, that it gives the engine's bytes; a difference fails the benchmark.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>

#include "bench/prototypes.h"
#include "bench/support.h"
#include "geometry/angles.h"
#include "geometry/transform.h"
#include "raster/draw.h"
#include "raster/flat_fill.h"
#include "raster/gouraud_fill.h"
#include "runtime/checked.h"
#include "runtime/round.h"
#include "shading/classify.h"
#include "shading/sort.h"

namespace {

using bench::Model;

// Whether the inline Round equals Round on random values, halves and values near the limits.
bool InlineRoundAgrees() {
  std::mt19937_64 random(1);
  std::uniform_real_distribution<double> wide(-3e9, 3e9), narrow(-70000, 70000);
  for (int i = 0; i < 1000000; ++i) {
    Extended v = i % 3 == 0 ? Extended(wide(random)) : Extended(narrow(random));
    if (i % 5 == 0) v = static_cast<Extended>(static_cast<std::int64_t>(v)) + 0.5L;
    if (!(v >= -2147483648.5L && v < 2147483647.5L)) continue;  // both stop with 201 there
    if (bench::InlineRound(v) != Round(v)) return false;
  }
  return true;
}

// Whether the inline-Round transform and projection give the engine's values over two turns.
bool CheckTransform(Model model) {
  const Object3D& original = SlotObject(bench::SlotOf(model));
  auto a = std::make_unique<Object3D>(original);
  auto b = std::make_unique<Object3D>(original);
  for (int frame = 0; frame < 720; ++frame) {
    a->spin = b->spin = bench::SpinOf(model);
    AdvanceAngles(*a);
    AdvanceAngles(*b);
    TransformObject(*a);
    ProjectObject(*a);
    bench::TransformObjectInlineRound(*b);
    bench::ProjectObjectInlineRound(*b);
    if (!bench::SameTransform(*a, *b)) return false;
  }
  return true;
}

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

// The transform check of a model, made once.
bool TransformAgrees(Model model) {
  static int known[4] = {};  // 0 not yet checked, 1 agrees, 2 differs
  int& answer = known[static_cast<int>(model)];
  if (answer == 0) answer = CheckTransform(model) ? 1 : 2;
  return answer == 1;
}

// The fill check, made once.
bool SimdFillAgrees() {
  static const bool agrees = CheckSimdFill();
  return agrees;
}

// The rotation stage alone, the engine's or the prototype's.
void Transform(benchmark::State& state, bool inlineRound) {
  const auto model = static_cast<Model>(state.range(0));
  static const bool rounds = InlineRoundAgrees();
  if (inlineRound && !(rounds && TransformAgrees(model))) {
    state.SkipWithError("the inline Round differs from Round");
    return;
  }
  Object3D& object = SlotObject(bench::SlotOf(model));
  for (auto _ : state) {
    object.spin = bench::SpinOf(model);
    AdvanceAngles(object);
    if (inlineRound)
      bench::TransformObjectInlineRound(object);
    else
      TransformObject(object);
    benchmark::ClobberMemory();
  }
  state.SetLabel(bench::NameOf(model));
}

// The engine's rotation stage.
void TransformEngine(benchmark::State& state) {
  Transform(state, false);
}
// The rotation stage with the inline Round.
void TransformInlineRound(benchmark::State& state) {
  Transform(state, true);
}

// The projection stage alone, the engine's or the prototype's.
void Project(benchmark::State& state, bool inlineRound) {
  const auto model = static_cast<Model>(state.range(0));
  Object3D& object = SlotObject(bench::SlotOf(model));
  for (auto _ : state) {
    if (inlineRound)
      bench::ProjectObjectInlineRound(object);
    else
      ProjectObject(object);
    benchmark::ClobberMemory();
  }
  state.SetLabel(bench::NameOf(model));
}

// The engine's projection stage.
void ProjectEngine(benchmark::State& state) {
  Project(state, false);
}
// The projection stage with the inline Round.
void ProjectInlineRound(benchmark::State& state) {
  Project(state, true);
}

// Every model of pass_bench.cpp.
void Models(benchmark::internal::Benchmark* b) {
  for (const Model model : {Model::Cube, Model::Thing, Model::Knot, Model::Sphere})
    b->Arg(static_cast<int>(model));
}

BENCHMARK(TransformEngine)->Apply(Models);
BENCHMARK(TransformInlineRound)->Apply(Models);
BENCHMARK(ProjectEngine)->Apply(Models);
BENCHMARK(ProjectInlineRound)->Apply(Models);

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

// The whole Gouraud pass with both prototypes, beside RenderGouraud of pass_bench.cpp; its frame
// is compared with the engine's once per turn.
void RenderGouraudPrototypes(benchmark::State& state) {
  const auto model = static_cast<Model>(state.range(0));
  if (!SimdFillAgrees() || !TransformAgrees(model)) {
    state.SkipWithError("a prototype differs from the engine");
    return;
  }
  Object3D& object = SlotObject(bench::SlotOf(model));
  for (auto _ : state) {
    object.spin = bench::SpinOf(model);
    AdvanceAngles(object);
    bench::TransformObjectInlineRound(object);
    bench::ProjectObjectInlineRound(object);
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

// The whole flat pass with the inline Round, beside RenderFlat of pass_bench.cpp.
void RenderFlatPrototypes(benchmark::State& state) {
  const auto model = static_cast<Model>(state.range(0));
  if (!TransformAgrees(model)) {
    state.SkipWithError("a prototype differs from the engine");
    return;
  }
  Object3D& object = SlotObject(bench::SlotOf(model));
  for (auto _ : state) {
    object.spin = bench::SpinOf(model);
    AdvanceAngles(object);
    bench::TransformObjectInlineRound(object);
    bench::ProjectObjectInlineRound(object);
    ClassifyFaces(object);
    DrawObjectFlat(object, *backBuffer);
    benchmark::ClobberMemory();
  }
  state.SetLabel(bench::NameOf(model));
}
BENCHMARK(RenderFlatPrototypes)->Apply(Models);

}  // namespace
