// The one light, and the face normals of an object.
#pragma once

#include <cstdint>

#include "facts/facts.h"
#include "object/object.h"
#include "runtime/real.h"

extern Vec3i lightVector;
#if FACETOR_VERTEX_NORMALS
extern Real lightLength;
#endif

// The light direction divided by its length, each component rounded.
extern Vec3i lightUnit;

// Sets up the light and gives every face of the object its normal of length MaxShade.
void ComputeFaceNormals(Object3D& object);
