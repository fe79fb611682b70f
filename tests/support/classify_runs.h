// The classification of a level against the plain one, for its test and its fuzz target: a run
// of each on its own copy of an object, and the first place where the two runs part.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "object/object.h"
#include "runtime/caught_stop.h"
#include "shading/classify.h"
#include "tests/support/levels.h"

// Everything one call of ClassifyFaces writes.
struct ClassifyRun {
  ProgramStop stop;
  std::int16_t visible;
  std::unique_ptr<Object3D> object;
};

// ClassifyFaces on a copy of the object at the level.
inline ClassifyRun ClassifyCopy(const Object3D& source, fast::EngineLevel level) {
  ClassifyRun run{{}, 0, std::make_unique<Object3D>(source)};
  const AtLevel at(level);
  visibleCount = 99;
  run.stop = StopOf([&] { ClassifyFaces(*run.object); });
  run.visible = visibleCount;
  return run;
}

// The first place where the two runs part, empty where they agree everywhere, in the whole
// record: what a call must leave alone included.
inline std::string Parting(const ClassifyRun& fast, const ClassifyRun& plain) {
  if (fast.stop.code != plain.stop.code || fast.stop.line != plain.stop.line)
    return "stop '" + fast.stop.line + "' against '" + plain.stop.line + "'";
  if (fast.visible != plain.visible) return "visibleCount";
  const Object3D& a = *fast.object;
  const Object3D& b = *plain.object;
  for (int f = 1; f <= MaxFaces; ++f) {
    const Face& x = a.faces[f];
    const Face& y = b.faces[f];
    for (int k = 1; k <= 3; ++k)
      if (x.corners[k].x != y.corners[k].x || x.corners[k].y != y.corners[k].y)
        return "corners of face " + std::to_string(f);
    if (x.depth != y.depth || x.shade != y.shade || x.hidden != y.hidden)
      return "face " + std::to_string(f);
    if (a.drawList[f].face != b.drawList[f].face || a.drawList[f].depth != b.drawList[f].depth)
      return "draw-list entry " + std::to_string(f);
  }
#if FACETOR_VERTEX_NORMALS
  for (int v = 1; v <= MaxPoints; ++v)
    if (a.vertexShades[v] != b.vertexShades[v]) return "shade of vertex " + std::to_string(v);
#endif
  return "";
}
