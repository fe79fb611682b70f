// The painter's draw pass over an object's sorted draw list.
#pragma once

#include "display/display.h"
#include "object/object.h"

// Sorts the draw list and paints its faces farthest first, one shade per face.
void DrawObjectFlat(Object3D& object, Frame& frame);

// Sorts the draw list and paints its faces farthest first, shades blended between vertices.
void DrawObjectGouraud(Object3D& object, Frame& frame);

// The painting of the two passes alone, over a draw list already sorted: the benchmarks time
// it apart from the sort.
void PaintDrawListFlat(const Object3D& object, Frame& frame);
void PaintDrawListGouraud(const Object3D& object, Frame& frame);
