// The benchmark binary: the engine is set up once, as the programs do, before any benchmark runs.
#include <benchmark/benchmark.h>

#include "bench/support.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::StartEngine();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
