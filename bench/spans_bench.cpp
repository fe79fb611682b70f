// What any exact demo frame must at least cost: the rows its fills paint, each stored by one
// memset, then the present and the clear. The rotation, projection, classification, sort and
// every triangle's set-up are left out, so this is a floor for the whole frame, not a peer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bench/support.h"
#include "display/display.h"
#include "facts/facts.h"
#include "raster/flat_fill.h"
#include "raster/gouraud_fill.h"

namespace {

using bench::Model;

// One painted row of one triangle: the columns first..first + count - 1 of a row.
struct Span {
  std::uint16_t offset;  // of its first pixel in the frame
  std::uint16_t count;
  std::uint8_t colour;
};

// The painted rows of one triangle, found by painting it alone over a colour no shade uses.
void AddSpans(const bench::Triangle& t, bool gouraud, std::vector<Span>& spans) {
  static Frame probe;
  constexpr std::uint8_t Unused = 255;
  ClearBuffer(Unused, probe);
  if (gouraud)
    DrawGouraudTriangle(t.x[0], t.y[0], t.c[0], t.x[1], t.y[1], t.c[1], t.x[2], t.y[2], t.c[2],
                        probe);
  else
    DrawFlatTriangle(t.x[0], t.y[0], t.x[1], t.y[1], t.x[2], t.y[2], t.c[0], probe);
  for (int y = 0; y < FrameHeight; ++y) {
    const std::uint8_t* row = probe.data() + y * FrameWidth;
    const auto painted = [](std::uint8_t v) { return v != Unused; };
    const std::uint8_t* first = std::find_if(row, row + FrameWidth, painted);
    if (first == row + FrameWidth) continue;
    const std::uint8_t* last =
        std::find_if(std::reverse_iterator(row + FrameWidth), std::reverse_iterator(first), painted)
            .base();
    spans.push_back({static_cast<std::uint16_t>(first - probe.data()),
                     static_cast<std::uint16_t>(last - first), t.c[0]});
  }
}

// The spans of every frame of one turn of the demo, both objects in the order they are painted.
std::vector<std::vector<Span>> DemoTurn() {
  const int cube = bench::SlotOf(Model::Cube);
  const int thing = bench::SlotOf(Model::Thing);
  std::vector<std::vector<Span>> turn(FramesPerTurn);
  for (auto& spans : turn) {
    for (const auto& [slot, shown] : {std::pair{cube, DemoObjects[0]}, {thing, DemoObjects[1]}}) {
      const Vec3i spin{static_cast<std::int16_t>(shown.spin.x),
                       static_cast<std::int16_t>(shown.spin.y),
                       static_cast<std::int16_t>(shown.spin.z)};
      for (const bench::Triangle& t : bench::RecordPass(slot, spin, shown.gouraud).triangles)
        AddSpans(t, shown.gouraud, spans);
    }
  }
  return turn;
}

// The demo's frames with their painting reduced to one memset a row, then present and clear.
void DemoSpans(benchmark::State& state) {
  static const auto turn = DemoTurn();
  std::size_t frame = 0;
  double rows = 0;
  for (auto _ : state) {
    const std::vector<Span>& spans = turn[frame];
    frame = frame + 1 == turn.size() ? 0 : frame + 1;
    for (const Span& s : spans) std::memset(backBuffer->data() + s.offset, s.colour, s.count);
    PresentBuffer(*backBuffer, videoMemory);
    ClearBuffer(0, *backBuffer);
    benchmark::ClobberMemory();
    rows += static_cast<double>(spans.size());
  }
  state.counters["rows"] = rows / static_cast<double>(state.iterations());
}
BENCHMARK(DemoSpans);

}  // namespace
