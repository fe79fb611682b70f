// How far a set of points lies from a surface: the measure of how much a reduction moved a
// mesh, which sees a part that was flattened or left out as well as a surface that moved.
#pragma once

#include <vector>

#include "tools/facetor_tool/mesh.h"

namespace tool {

// The largest distance of any of the points to the nearest face of the surface; infinite when
// the surface has no face and there are points.
double FarthestFrom(const std::vector<Vec3>& points, const Mesh& surface);

}  // namespace tool
