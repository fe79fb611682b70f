// The whole pipeline of one program on arbitrary object files: load, normals, and a few frames
// of the frame loop. Every end must be a loader message or a run-time error this system stops
// with on bad input; the sanitizers catch everything else.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <regex>
#include <string>

#include "display/display.h"
#include "fuzz/support.h"
#include "geometry/angles.h"
#include "geometry/render.h"
#include "geometry/transform.h"
#include "object/loader.h"
#include "object/object.h"
#include "shading/light.h"
#if FACETOR_VERTEX_NORMALS
#include "raster/gouraud_fill.h"
#include "shading/vertex_normals.h"
#endif

namespace {

// The demo shows both fills, each with an object of its own; the viewers one object.
#if FACETOR_VERTEX_NORMALS && FUZZ_HAS_FLAT
constexpr int Objects = 2;
#else
constexpr int Objects = 1;
#endif

// Where the programs put their objects and how they spin them.
struct Placement {
  Vec3i position;
  Vec3i spin;
};
#if FACETOR_VERTEX_NORMALS && FUZZ_HAS_FLAT
constexpr Placement Placements[Objects] = {{{10, 50, 200}, {1, 2, 1}},
                                           {{-100, -50, 200}, {3, 2, 3}}};
#else
constexpr Placement Placements[Objects] = {{{0, 0, 0}, {1, 2, 1}}};
#endif

// One pass of the frame loop over all objects.
void RunFrame() {
  for (int slot = 1; slot <= Objects; ++slot) {
    const Vec3i& spin = Placements[slot - 1].spin;
#if FACETOR_VERTEX_NORMALS
    if (slot == 1) {
      RenderObjectGouraud(static_cast<std::int16_t>(slot), spin.x, spin.y, spin.z);
      continue;
    }
#endif
#if FUZZ_HAS_FLAT
    RenderObjectFlat(static_cast<std::int16_t>(slot), spin.x, spin.y, spin.z);
#endif
  }
  WaitRetrace();
  PresentBuffer(*backBuffer, videoMemory);
  ClearBuffer(0, *backBuffer);
}

// A cheap hash of the input, to pick which later frames are also run.
std::uint32_t Hash(const std::uint8_t* data, std::size_t size) {
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  return h;
}

// Whether the stop names one of these source files as its place.
bool In(const Stopped& stop, std::initializer_list<const char*> sources) {
  for (const char* source : sources)
    if (stop.line.find(std::string(" at ") + source + ":") != std::string::npos) return true;
  return false;
}

// The ends bad input may give, each from where bad input can drive it: a loader message; a
// malformed number or an out-of-range value while reading the file; a face number that names
// no point of the record; a rotated or projected point beyond 16 bits; a point on the eye plane;
// a checked sum or product beyond its width in the rotation, the normals or the classification.
bool Expected(const Stopped& stop) {
  static const std::regex fileLine(
      R"(Runtime error (106|201) at line [0-9]+ of the object file\.)");
  static const std::regex pointIndex("Runtime error 201 at index -?[0-9]+ outside 1\\.\\." +
                                     std::to_string(MaxPoints) + "\\.");
  switch (stop.code) {
    case 0:
      return stop.line.empty();
    case 106:
      return std::regex_match(stop.line, fileLine);
    case 200:
      return In(stop, {"geometry/transform.cpp"});
    case 201:
      return std::regex_match(stop.line, fileLine) || std::regex_match(stop.line, pointIndex) ||
             In(stop, {"geometry/transform.cpp"});
    case 215:
      return In(stop, {"geometry/transform.cpp", "shading/light.cpp", "shading/classify.cpp"});
    default:
      return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Loader messages stay off the terminal.
  CaptureConsole();
  OpenDisplay();
#if FACETOR_VERTEX_NORMALS
  BuildSpanTable();
#endif
  eyeOffset = {0, 0, 300};
  ThrowOnStop();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static MemoryFile file;
  file.Write(data, size);
  // The first frames, then two frames from a later point of the loop: the angles after n frames
  // are those the program reaches there, so every frame run here is one a program shows.
  const int skipped = static_cast<int>(Hash(data, size) % 360);
  int frame = 0;
  try {
    for (int slot = 1; slot <= Objects; ++slot) {
      LoadObject(slot, file.Path());
      const Placement& placement = Placements[slot - 1];
      if (slot > 1 || Objects > 1) {
        const Vec3i& p = placement.position;
        SetObjectPosition(slot, p.x, p.y, p.z);
      }
    }
    for (int slot = 1; slot <= Objects; ++slot) {
      ComputeFaceNormals(SlotObject(slot));
#if FACETOR_VERTEX_NORMALS
      ComputeVertexNormals(SlotObject(slot));
#endif
    }
    ClearBuffer(0, *backBuffer);
    for (; frame < 2; ++frame) RunFrame();
    for (int slot = 1; slot <= Objects; ++slot) {
      Object3D& object = SlotObject(slot);
      object.spin = Placements[slot - 1].spin;
      for (int k = 0; k < skipped; ++k) AdvanceAngles(object);
    }
    frame += skipped;
    for (int k = 0; k < 2; ++k, ++frame) RunFrame();
  } catch (const Stopped& stop) {
    if (!Expected(stop) || !WellFormedStop(stop))
      Finding("frame " + std::to_string(frame + 1) + ": stopped with " + std::to_string(stop.code) +
              " \"" + stop.line + "\"");
  }
  TakeConsole();
  for (int slot = 1; slot <= Objects; ++slot) FreeObject(slot);
  return 0;
}
