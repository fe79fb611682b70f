// Faster versions of engine steps, measured beside the engine's own; each must give the same
// bytes as the step it would replace.
#pragma once

#include "object/object.h"

namespace bench {

// Vertex normals from a vertex-to-face table built once, walking each vertex's faces in the
// same ascending order as the engine, so that every sum is rounded exactly as there.
void ComputeVertexNormalsByAdjacency(Object3D& object);

// Whether the object's vertex normals equal the expected ones for every point.
bool SameVertexNormals(const Array<Vec3i, 1, MaxPoints>& expected, const Object3D& object);

}  // namespace bench
