// The rotation, projection and classification stages on their own, and the Gouraud pass with the
// span the fill used before the SIMD spans (the unrolled sequence), beside RenderGouraud of
// pass_bench.cpp.
#include <benchmark/benchmark.h>

#include "bench/support.h"
#include "geometry/angles.h"
#include "geometry/render.h"
#include "geometry/transform.h"
#include "raster/gouraud_fill.h"
#include "shading/classify.h"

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

// The engine's classification stage on one frame of a model, the unchecked way (1) or the
// checked one (0), which the pass used before.
void ClassifyEngine(benchmark::State& state) {
  const auto model = static_cast<Model>(state.range(0));
  Object3D& object = SlotObject(bench::SlotOf(model));
  object.spin = bench::SpinOf(model);
  AdvanceAngles(object);
  TransformObject(object);
  ProjectObject(object);
  classifyUnchecked = state.range(1) != 0;
  for (auto _ : state) {
    ClassifyFaces(object);
    benchmark::ClobberMemory();
  }
  classifyUnchecked = true;
  state.SetLabel(bench::NameOf(model));
}

// The Gouraud frame pass of a model with every span stored by the unrolled sequence.
void RenderGouraudTable(benchmark::State& state) {
  const auto model = static_cast<Model>(state.range(0));
  const int slot = bench::SlotOf(model);
  const Vec3i spin = bench::SpinOf(model);
  const GouraudSpan chosen = gouraudSpan;
  gouraudSpan = GouraudSpan::Table;
  for (auto _ : state) {
    RenderObjectGouraud(static_cast<std::int16_t>(slot), spin.x, spin.y, spin.z);
    benchmark::ClobberMemory();
  }
  gouraudSpan = chosen;
  state.SetLabel(bench::NameOf(model));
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
BENCHMARK(RenderGouraudTable)->Apply(Models);

}  // namespace
