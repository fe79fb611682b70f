// The angle tables and the stepping of an object's angles.
#pragma once

#include "object/object.h"
#include "runtime/array.h"
#include "runtime/real.h"

// Sine and cosine of every whole degree 0..360.
extern Array<Real, 0, 360> sinTable;
extern Array<Real, 0, 360> cosTable;

// Fills sinTable and cosTable.
void BuildAngleTables();

// Adds the object's spin to its angles and wraps each back into 0..360.
void AdvanceAngles(Object3D& object);
