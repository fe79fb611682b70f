// The floor: what the machine does with 64,000 bytes at all, beside the display's clear and
// present that do the same work.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "display/display.h"

namespace {

constexpr auto FrameBytes = static_cast<std::int64_t>(platform::FrameSize);

// A plain memset of one frame: the store rate every fill is measured against.
void Memset64000(benchmark::State& state) {
  auto frame = std::make_unique<Frame>();
  for (auto _ : state) {
    std::memset(frame->data(), 0, frame->size());
    benchmark::DoNotOptimize(frame->data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * FrameBytes);
}
BENCHMARK(Memset64000);

// A plain memcpy of one frame: the floor of a present.
void Memcpy64000(benchmark::State& state) {
  auto source = std::make_unique<Frame>();
  auto destination = std::make_unique<Frame>();
  source->fill(7);
  for (auto _ : state) {
    std::memcpy(destination->data(), source->data(), destination->size());
    benchmark::DoNotOptimize(destination->data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * FrameBytes);
}
BENCHMARK(Memcpy64000);

// The display's clear of the back buffer, as every frame does it.
void ClearBackBuffer(benchmark::State& state) {
  for (auto _ : state) {
    ClearBuffer(0, *backBuffer);
    benchmark::DoNotOptimize(backBuffer->data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * FrameBytes);
}
BENCHMARK(ClearBackBuffer);

// The present into a plain frame: the copy alone.
void PresentToFrame(benchmark::State& state) {
  auto destination = std::make_unique<Frame>();
  for (auto _ : state) {
    PresentBuffer(*backBuffer, *destination);
    benchmark::DoNotOptimize(destination->data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * FrameBytes);
}
BENCHMARK(PresentToFrame);

// The present into video memory, as every frame does it: the copy and the headless screen.
void PresentToScreen(benchmark::State& state) {
  for (auto _ : state) {
    PresentBuffer(*backBuffer, videoMemory);
    benchmark::DoNotOptimize(videoMemory.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * FrameBytes);
}
BENCHMARK(PresentToScreen);

}  // namespace
