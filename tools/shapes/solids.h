// The solids of the data folder.
#pragma once

#include <vector>

#include "tools/shapes/mesh.h"

namespace shapes {

// Every solid the generator writes, in the order it writes them.
std::vector<Solid> AllSolids();

}  // namespace shapes
