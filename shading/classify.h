// Face classification: corners, depth keys, the back-face test, the draw list and the shades.
#pragma once

#include <cstdint>

#include "object/object.h"

// The length of the current draw list, one for all objects.
extern std::int16_t visibleCount;

// Builds this frame's draw list of visible faces and their shade levels.
void ClassifyFaces(Object3D& object);

// Classifies face f with the light given, every index and value checked: the step that the
// fast ways (fast/) hand every face to that could stop the program.
void ClassifyFace(Object3D& object, int f, const Vec3i& light);
