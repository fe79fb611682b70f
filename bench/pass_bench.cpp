// The frame pass: RenderObjectFlat and RenderObjectGouraud on the demo's objects and on meshes at
// the capacity limits, the same pass split into its stages, and a whole demo frame.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/support.h"
#include "geometry/angles.h"
#include "geometry/render.h"
#include "geometry/transform.h"
#include "raster/draw.h"
#include "shading/classify.h"
#include "shading/sort.h"

namespace {

using bench::Model;

// Reports the faces a model has and how many of them the last pass found visible.
void CountFaces(benchmark::State& state, int slot) {
  state.counters["faces"] = SlotObject(slot).faceCount;
  state.SetLabel(bench::NameOf(static_cast<Model>(state.range(0))));
}

// One frame pass of a model, flat or Gouraud, as the programs call it.
void RenderPass(benchmark::State& state, bool gouraud) {
  const auto model = static_cast<Model>(state.range(0));
  const int slot = bench::SlotOf(model);
  const Vec3i spin = bench::SpinOf(model);
  const auto s = static_cast<std::int16_t>(slot);
  for (auto _ : state) {
    if (gouraud)
      RenderObjectGouraud(s, spin.x, spin.y, spin.z);
    else
      RenderObjectFlat(s, spin.x, spin.y, spin.z);
    benchmark::ClobberMemory();
  }
  CountFaces(state, slot);
}

// The flat frame pass of a model.
void RenderFlat(benchmark::State& state) {
  RenderPass(state, false);
}

// The Gouraud frame pass of a model.
void RenderGouraud(benchmark::State& state) {
  RenderPass(state, true);
}

// The same pass step by step, each step timed on its own: nanoseconds per frame in each stage.
void Stages(benchmark::State& state, bool gouraud) {
  using Clock = std::chrono::steady_clock;
  const auto model = static_cast<Model>(state.range(0));
  const int slot = bench::SlotOf(model);
  Object3D& object = SlotObject(slot);
  const Vec3i spin = bench::SpinOf(model);
  Clock::duration spent[5]{};
  double visible = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    object.spin = spin;
    AdvanceAngles(object);
    TransformObject(object);
    const auto t1 = Clock::now();
    ProjectObject(object);
    const auto t2 = Clock::now();
    ClassifyFaces(object);
    const auto t3 = Clock::now();
    SortDrawList(1, visibleCount, object.drawList);
    const auto t4 = Clock::now();
    if (gouraud)
      PaintDrawListGouraud(object, *backBuffer);
    else
      PaintDrawListFlat(object, *backBuffer);
    benchmark::ClobberMemory();
    const auto t5 = Clock::now();
    spent[0] += t1 - t0;
    spent[1] += t2 - t1;
    spent[2] += t3 - t2;
    spent[3] += t4 - t3;
    spent[4] += t5 - t4;
    visible += visibleCount;
  }
  const char* names[5] = {"transform_ns", "project_ns", "classify_ns", "sort_ns", "draw_ns"};
  const double n = static_cast<double>(state.iterations());
  for (int i = 0; i < 5; ++i)
    state.counters[names[i]] = std::chrono::duration<double, std::nano>(spent[i]).count() / n;
  state.counters["visible"] = visible / n;
  CountFaces(state, slot);
}

// The flat pass of a model, stage by stage.
void StagesFlat(benchmark::State& state) {
  Stages(state, false);
}

// The Gouraud pass of a model, stage by stage.
void StagesGouraud(benchmark::State& state) {
  Stages(state, true);
}

// Every model: the demo's two, and the two largest of data/.
void Models(benchmark::internal::Benchmark* b) {
  for (const Model model : {Model::Cube, Model::Thing, Model::Knot, Model::Sphere})
    b->Arg(static_cast<int>(model));
}

BENCHMARK(RenderFlat)->Apply(Models);
BENCHMARK(RenderGouraud)->Apply(Models);
BENCHMARK(StagesFlat)->Apply(Models);
BENCHMARK(StagesGouraud)->Apply(Models);

// One whole frame of the demo without its retrace wait: both passes, present, clear.
void DemoFrame(benchmark::State& state) {
  const auto cube = static_cast<std::int16_t>(bench::SlotOf(Model::Cube));
  const auto thing = static_cast<std::int16_t>(bench::SlotOf(Model::Thing));
  for (auto _ : state) {
    RenderObjectGouraud(cube, 1, 2, 1);
    RenderObjectFlat(thing, 3, 2, 3);
    PresentBuffer(*backBuffer, videoMemory);
    ClearBuffer(0, *backBuffer);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(DemoFrame);

}  // namespace
