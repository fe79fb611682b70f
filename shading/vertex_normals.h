// The vertex normals of an object, for Gouraud shading.
#pragma once

#include "object/object.h"

// Gives every vertex that a face uses the average of those faces' normals, at length 32.
void ComputeVertexNormals(Object3D& object);
