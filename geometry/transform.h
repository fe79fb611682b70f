// Rotation of an object by its angles, and its perspective projection onto the frame.
#pragma once

#include "object/object.h"

// Added to every rotated point before the perspective division; only z is used.
extern Vec3i eyeOffset;

// Whether the rotation and the projection round in double where that is proven to give the
// extended result (on by default, where double is evaluated as double); off computes every value
// in Extended, the reference that tests and fuzzing compare with.
extern bool roundInDouble;

// How many values at a time they round in double: one, two (SSE2, on every x86-64), four (AVX2)
// or eight (AVX-512); at start the widest the processor has. A width beyond the widest it has is
// taken as that one.
enum class DoubleLanes { One = 1, Two = 2, Four = 4, Eight = 8 };
extern DoubleLanes doubleLanes;

// The widest lanes the processor running the program has (One off x86-64).
DoubleLanes WidestDoubleLanes();

// Rotates the points (adding the position), the face normals and the vertex normals.
void TransformObject(Object3D& object);

// Projects the rotated points onto the 320x200 frame.
void ProjectObject(Object3D& object);
