// What the benchmarks share: the engine set up once as the programs set it up, the objects they
// draw, generated spheres, and a frame's triangles recorded for replay.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/display.h"
#include "object/object.h"

namespace bench {

// Opens the headless display, builds the span table and sets the eye, as the programs do.
void StartEngine();

// The path of a file in the source tree's data folder.
std::string DataFile(const std::string& name);

// Writes a UV sphere of the given radius to a temporary object file and gives its path: `segments`
// faces around each band and `bands` bands from pole to pole, 2 * segments * (bands - 1) faces.
std::string WriteSphere(int segments, int bands, double radius);

// Loads an object file into slot, places it and computes its face and vertex normals.
Object3D& Prepare(int slot, const std::string& path, std::int16_t x = 0, std::int16_t y = 0,
                  std::int16_t z = 0);

// The slots the benchmarks load their objects into, loaded on first use.
enum class Model { Cube, Thing, Knot, Sphere };
// The slot of a model, loaded and placed as the demo (cube, thing) or a viewer (knot, sphere).
int SlotOf(Model model);
// The spin the programs give a model: (3, 2, 3) for the demo's flat object, else (1, 2, 1).
Vec3i SpinOf(Model model);
// The name of a model in benchmark labels.
const char* NameOf(Model model);

// One painted face as the draw pass hands it to a fill.
struct Triangle {
  std::int16_t x[3], y[3];
  std::uint8_t c[3];  // the flat shade three times, or the vertex shades
};

// The faces one object's pass paints in one frame, farthest first.
struct Pass {
  bool gouraud = false;
  std::vector<Triangle> triangles;
};

// The passes of one frame, in painting order.
using FrameRecord = std::vector<Pass>;

// Runs the pass's steps for the object in slot (its angles advanced by its spin) and records the
// faces the draw pass would paint, in its order, instead of painting them.
Pass RecordPass(int slot, Vec3i spin, bool gouraud);

// Paints recorded passes with the engine's fills, exactly as the draw passes would.
void Paint(const FrameRecord& frame, Frame& into);

// The number of pixels a frame painted into, found by clearing to a colour no shade uses.
int PaintedPixels(const FrameRecord& frame);

}  // namespace bench
