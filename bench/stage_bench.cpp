// The rotation, projection and classification stages on their own, and the Gouraud pass at
// every level, beside RenderGouraud of pass_bench.cpp.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support.h"
#include "geometry/angles.h"
#include "geometry/render.h"
#include "geometry/transform.h"
#include "raster/gouraud_fill.h"
#include "shading/classify.h"
#include "tests/support/levels.h"

namespace {

using bench::Model;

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

// The engine's classification stage on one frame of a model, unchecked at the portable level (1)
// or plain (0), which the pass used before.
void ClassifyEngine(benchmark::State& state) {
  const auto model = static_cast<Model>(state.range(0));
  Object3D& object = SlotObject(bench::SlotOf(model));
  object.spin = bench::SpinOf(model);
  AdvanceAngles(object);
  TransformObject(object);
  ProjectObject(object);
  const AtLevel at(state.range(1) != 0 ? fast::EngineLevel::Portable : fast::EngineLevel::Plain);
  for (auto _ : state) {
    ClassifyFaces(object);
    benchmark::ClobberMemory();
  }
  state.SetLabel(bench::NameOf(model));
}

// The Gouraud frame pass of a model at a level (range(1) as EngineLevel); a level the processor
// lacks is skipped.
void RenderGouraudAtLevel(benchmark::State& state) {
  const auto model = static_cast<Model>(state.range(0));
  const auto level = static_cast<fast::EngineLevel>(state.range(1));
  if (!fast::HasLevel(level)) {
    state.SkipWithError("this processor lacks that level");
    return;
  }
  const int slot = bench::SlotOf(model);
  const Vec3i spin = bench::SpinOf(model);
  const AtLevel at(level);
  for (auto _ : state) {
    RenderObjectGouraud(static_cast<std::int16_t>(slot), spin.x, spin.y, spin.z);
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::string(bench::NameOf(model)) + " " + fast::LevelName(level));
}

// Every model of pass_bench.cpp.
void Models(benchmark::internal::Benchmark* b) {
  for (const Model model : {Model::Cube, Model::Thing, Model::Knot, Model::Sphere})
    b->Arg(static_cast<int>(model));
}

BENCHMARK(TransformEngine)->Apply(Models);
BENCHMARK(ProjectEngine)->Apply(Models);
BENCHMARK(ClassifyEngine)->Apply([](benchmark::internal::Benchmark* b) {
  for (const Model model : {Model::Cube, Model::Thing, Model::Knot})
    for (const int unchecked : {0, 1}) b->Args({static_cast<int>(model), unchecked});
});
BENCHMARK(RenderGouraudAtLevel)->Apply([](benchmark::internal::Benchmark* b) {
  for (const Model model : {Model::Cube, Model::Thing, Model::Knot, Model::Sphere})
    for (int level = 0; level < fast::LevelCount; ++level)
      b->Args({static_cast<int>(model), level});
});

}  // namespace
