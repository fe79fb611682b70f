// Face classification: corners, depth keys, the back-face test, the draw list and the shades.
#pragma once

#include <cstdint>

#include "object/object.h"

// The length of the current draw list, one for all objects.
extern std::int16_t visibleCount;

// Whether ClassifyFaces takes each face unchecked in 32 bits first, going the checked way only for
// a face with a value beyond 16 bits; off, every face goes the checked way, the reference.
extern bool classifyUnchecked;

// Builds this frame's draw list of visible faces and their shade levels.
void ClassifyFaces(Object3D& object);
