// Rotation of an object by its angles, and its perspective projection onto the frame.
#pragma once

#include "object/object.h"
#include "runtime/real.h"

// Added to every rotated point before the perspective division; only z is used.
extern Vec3i eyeOffset;

// Rotates the points (adding the position), the face normals and the vertex normals.
void TransformObject(Object3D& object);

// Projects the rotated points onto the 320x200 frame.
void ProjectObject(Object3D& object);

// The steps of one value. The fast ways (fast/) take through them every value they cannot prove,
// or that would not fit, so that every stop of these stages comes from here.

// The nine coefficients of one frame's rotation, each stored with 40 significant bits.
struct Rotation {
  Real m11, m12, m13, m21, m22, m23, m31, m32, m33;
};

// The rotation for the angles, from the angle tables.
Rotation RotationOf(const Vec3i& angle);

// Turns a point by the rotation and adds q, in Extended, each coordinate rounded once and
// checked into 16 bits.
void RotatePoint(const Rotation& m, const Vec3i& q, const Vec3i& p, Vec3i& into);

// Turns a direction (a face or vertex normal) by the rotation, in Extended; nothing is added.
void RotateDirection(const Rotation& m, const Vec3i& n, Vec3i& into);

// Projects point i of the object: its screen position from its rotated point, in Extended.
void ProjectPoint(Object3D& object, int i);
