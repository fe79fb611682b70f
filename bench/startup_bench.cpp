// Start-up at the capacity limits: loading an object file and computing its vertex normals.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support.h"
#include "object/loader.h"
#include "shading/light.h"
#include "shading/vertex_normals.h"

namespace {

constexpr int StartupSlot = 40;

// The objects of the start-up benchmarks: the largest file of data/ and a sphere of 800 faces.
std::string StartupFile(int which) {
  static const std::string sphere = bench::WriteSphere(20, 21, 90);
  return which == 0 ? bench::DataFile("knot.xyz") : sphere;
}

// The name of a start-up object in benchmark labels.
const char* StartupName(int which) {
  return which == 0 ? "knot" : "uv_sphere_800";
}

// Reading an object file into a fresh record, as the programs do once per object.
void LoadObjectFile(benchmark::State& state) {
  bench::StartEngine();
  const std::string file = StartupFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    LoadObject(StartupSlot, file);
    FreeObject(StartupSlot);
  }
  LoadObject(StartupSlot, file);
  state.counters["points"] = SlotObject(StartupSlot).pointCount;
  state.counters["faces"] = SlotObject(StartupSlot).faceCount;
  FreeObject(StartupSlot);
  state.SetLabel(StartupName(static_cast<int>(state.range(0))));
}
BENCHMARK(LoadObjectFile)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The face normals of a loaded object.
void FaceNormals(benchmark::State& state) {
  Object3D& object = bench::Prepare(StartupSlot, StartupFile(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    ComputeFaceNormals(object);
    benchmark::ClobberMemory();
  }
  state.SetLabel(StartupName(static_cast<int>(state.range(0))));
  FreeObject(StartupSlot);
}
BENCHMARK(FaceNormals)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The vertex normals of a loaded object: each vertex's faces gathered once, then averaged.
void VertexNormals(benchmark::State& state) {
  Object3D& object = bench::Prepare(StartupSlot, StartupFile(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    ComputeVertexNormals(object);
    benchmark::ClobberMemory();
  }
  state.SetLabel(StartupName(static_cast<int>(state.range(0))));
  state.counters["points"] = object.pointCount;
  state.counters["faces"] = object.faceCount;
  FreeObject(StartupSlot);
}
BENCHMARK(VertexNormals)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
