// Reducing a mesh to the engine's capacities while keeping its shape.
#pragma once

#include <cstddef>

#include "tools/facetor_tool/mesh.h"
#include "tools/facetor_tool/progress.h"

namespace tool {

struct Reduction {
  bool reduced = false;  // the mesh was larger than allowed
  bool sloppy = false;   // the shape-keeping pass stopped short and a coarser one finished
  bool cut = false;      // even the coarse pass left too many, and faces were left out
  // How far the surface moved, in the mesh's units: the largest deviation the simplifier
  // reports, or (convert measures it after) the farthest a source point lies from the result.
  double deviation = 0;
};

// Simplifies the mesh until it has at most maxFaces faces using at most maxPoints points, into
// reduced (the mesh itself when it fits).
Reduction Reduce(const Mesh& mesh, Mesh& reduced, std::size_t maxFaces, std::size_t maxPoints,
                 Progress& progress);

}  // namespace tool
