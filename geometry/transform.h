// Rotation of an object by its angles, and its perspective projection onto the frame.
#pragma once

#include "object/object.h"

// Added to every rotated point before the perspective division; only z is used.
extern Vec3i eyeOffset;

// Whether the rotation and the projection round in double where that is proven to give the
// extended result (on by default, where double is evaluated as double); off computes every value
// in Extended, the reference that tests and fuzzing compare with.
extern bool roundInDouble;

// Whether, rounding in double, they take four values at a time (on by default where the processor
// has AVX2, and only there); off rounds one value at a time.
extern bool roundFourAtOnce;

// Rotates the points (adding the position), the face normals and the vertex normals.
void TransformObject(Object3D& object);

// Projects the rotated points onto the 320x200 frame.
void ProjectObject(Object3D& object);
