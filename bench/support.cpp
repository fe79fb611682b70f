#include "bench/support.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "facts/facts.h"
#include "geometry/render.h"
#include "geometry/transform.h"
#include "object/loader.h"
#include "platform/platform.h"
#include "raster/flat_fill.h"
#include "raster/gouraud_fill.h"
#include "runtime/checked.h"
#include "shading/classify.h"
#include "shading/light.h"
#include "shading/vertex_normals.h"
#include "tools/shapes/mesh.h"

namespace bench {

namespace {

// The generated object files, removed when the benchmarks end.
std::vector<std::filesystem::path>& TemporaryFiles() {
  static std::vector<std::filesystem::path> files;
  return files;
}

// Removes the generated object files.
void RemoveTemporaryFiles() {
  std::error_code ignored;
  for (const auto& file : TemporaryFiles()) std::filesystem::remove(file, ignored);
}

// The first slot the models use; the benchmarks load further objects from slot 20 on.
constexpr int ModelSlot = 1;

}  // namespace

// Opens the headless display, builds the span table and sets the eye, as the programs do.
void StartEngine() {
  static bool started = false;
  if (started) return;
  started = true;
  // Nothing may open a window, count frames or capture them while the benchmarks run.
  setenv("FACETOR_DISPLAY", "headless", 1);
  unsetenv("FACETOR_FRAMES");
  unsetenv("FACETOR_CAPTURE");
  platform::Start("facetor_bench");
  OpenDisplay();
  BuildSpanTable();
  eyeOffset = {0, 0, EyeDistance};
  ClearBuffer(0, *backBuffer);
  // The list is made before the handler is registered, so that it is destroyed after the
  // handler has run.
  TemporaryFiles();
  std::atexit(RemoveTemporaryFiles);
}

// The path of a file in the source tree's data folder.
std::string DataFile(const std::string& name) {
  return std::string(FACETOR_SOURCE_DIR) + "/data/" + name;
}

// Writes a UV sphere to a temporary object file and gives its path.
std::string WriteSphere(int segments, int bands, double radius) {
  using std::numbers::pi;
  shapes::Solid solid{"sphere", "uv sphere", true, {}, {}};
  const shapes::Vec centre{0, 0, 0};
  const int top = solid.Add({0, -radius, 0});
  std::vector<std::vector<int>> rings;
  for (int b = 1; b < bands; ++b) {
    const double polar = pi * b / bands;
    std::vector<int> ring;
    for (int s = 0; s < segments; ++s) {
      const double around = 2 * pi * s / segments;
      ring.push_back(
          solid.Add({radius * std::sin(polar) * std::cos(around), -radius * std::cos(polar),
                     radius * std::sin(polar) * std::sin(around)}));
    }
    rings.push_back(ring);
  }
  const int bottom = solid.Add({0, radius, 0});
  for (int s = 0; s < segments; ++s) {
    const int next = (s + 1) % segments;
    solid.AddTriangle(top, rings.front()[s], rings.front()[next], centre);
    for (std::size_t r = 0; r + 1 < rings.size(); ++r)
      solid.AddQuad(rings[r][s], rings[r][next], rings[r + 1][next], rings[r + 1][s], centre);
    solid.AddTriangle(bottom, rings.back()[next], rings.back()[s], centre);
  }

  const auto path =
      std::filesystem::temp_directory_path() /
      ("facetor_bench_" + std::to_string(getpid()) + "_" + std::to_string(segments) + "x" +
       std::to_string(bands) + "_r" + std::to_string(std::lround(radius)) + ".xyz");
  std::ofstream(path, std::ios::binary) << shapes::FileText(shapes::Round(solid));
  TemporaryFiles().push_back(path);
  return path.string();
}

// Loads an object file into slot, places it and computes its face and vertex normals.
Object3D& Prepare(int slot, const std::string& path, std::int16_t x, std::int16_t y,
                  std::int16_t z) {
  StartEngine();
  if (objectSlots[slot] != nullptr) FreeObject(slot);
  LoadObject(slot, path);
  SetObjectPosition(slot, x, y, z);
  Object3D& object = SlotObject(slot);
  ComputeFaceNormals(object);
  ComputeVertexNormals(object);
  return object;
}

// The name of a model in benchmark labels.
const char* NameOf(Model model) {
  switch (model) {
    case Model::Cube:
      return "cube";
    case Model::Thing:
      return "thing";
    case Model::Knot:
      return "knot";
    case Model::Sphere:
      return "sphere";
  }
  return "";
}

// The slot of a model, loaded and placed on first use.
int SlotOf(Model model) {
  const int slot = ModelSlot + static_cast<int>(model);
  if (objectSlots[slot] != nullptr) return slot;
  switch (model) {
    case Model::Cube:
    case Model::Thing: {
      const ShownObject& shown = DemoObjects[model == Model::Cube ? 0 : 1];
      const Triple& p = shown.position;
      Prepare(slot, DataFile(shown.file), p.x, p.y, p.z);
      break;
    }
    case Model::Knot:
      Prepare(slot, DataFile("knot.xyz"));
      break;
    case Model::Sphere:
      Prepare(slot, DataFile("sphere.xyz"));
      break;
  }
  return slot;
}

// The spin the programs give a model.
Vec3i SpinOf(Model model) {
  const Triple& spin = model == Model::Thing ? DemoObjects[1].spin : ViewerSpin;
  return {static_cast<std::int16_t>(spin.x), static_cast<std::int16_t>(spin.y),
          static_cast<std::int16_t>(spin.z)};
}

// Runs the object frame pass of the object in slot, as the programs run it, and records the faces
// its draw pass painted: the pass leaves the sorted draw list and every face's corners and shades
// in the record. The back buffer is cleared again.
Pass RecordPass(int slot, Vec3i spin, bool gouraud) {
  const auto s = static_cast<std::int16_t>(slot);
  if (gouraud)
    RenderObjectGouraud(s, spin.x, spin.y, spin.z);
  else
    RenderObjectFlat(s, spin.x, spin.y, spin.z);
  ClearBuffer(0, *backBuffer);
  const Object3D& object = SlotObject(slot);
  Pass pass;
  pass.gouraud = gouraud;
  for (int i = visibleCount; i >= 1; --i) {
    const Face& face = object.faces[object.drawList[i].face];
    if (face.hidden != 0) continue;
    Triangle t{};
    for (int k = 1; k <= 3; ++k) {
      t.x[k - 1] = face.corners[k].x;
      t.y[k - 1] = face.corners[k].y;
      const int shade = gouraud ? object.vertexShades[face.vertex[k]] : face.shade;
      t.c[k - 1] = static_cast<std::uint8_t>(CheckRange(shade, 0, 255));
    }
    pass.triangles.push_back(t);
  }
  return pass;
}

// Paints recorded passes with the engine's fills, exactly as the draw passes would.
void Paint(const FrameRecord& frame, Frame& into) {
  for (const Pass& pass : frame) {
    if (pass.gouraud) {
      for (const Triangle& t : pass.triangles)
        DrawGouraudTriangle(t.x[0], t.y[0], t.c[0], t.x[1], t.y[1], t.c[1], t.x[2], t.y[2], t.c[2],
                            into);
    } else {
      for (const Triangle& t : pass.triangles)
        DrawFlatTriangle(t.x[0], t.y[0], t.x[1], t.y[1], t.x[2], t.y[2], t.c[0], into);
    }
  }
}

// The number of pixels a frame painted into, found by clearing to a colour no shade uses.
int PaintedPixels(const FrameRecord& frame) {
  static Frame probe;
  ClearBuffer(255, probe);
  Paint(frame, probe);
  return static_cast<int>(
      std::count_if(probe.begin(), probe.end(), [](auto v) { return v != 255; }));
}

}  // namespace bench
