// The object record with all its per-frame arrays, and the table of object slots.
#pragma once

#include <cstdint>

#include "facts/facts.h"
#include "flavour/flavour.h"
#include "runtime/array.h"

struct Vec3i {
  std::int16_t x, y, z;
};

struct ScreenPoint {
  std::int16_t x, y;
};

struct DrawEntry {
  std::int16_t face;   // index into faces, 1..MaxFaces
  std::int16_t depth;  // that face's depth key
};

struct Face {
  Array<ScreenPoint, 1, 3> corners;  // projected corners, copied every frame
  Array<std::int16_t, 1, 3> vertex;  // indices into points, as the file gives them
  std::int16_t depth;                // mean rotated z of the corners
  std::int16_t shade;                // shade level 0..32 of a visible face
  std::uint8_t hidden;               // 1: turned away, not drawn
  Vec3i normal;                      // model-space normal of length 32
  Vec3i rotatedNormal;               // normal rotated with the object
};

struct Object3D {
  Vec3i spin;   // degrees added to angle every frame
  Vec3i angle;  // current rotation about x, y and z, within 0..360
  std::int16_t pointCount;
  std::int16_t faceCount;
  Array<Face, 1, MaxFaces> faces;
  Array<Vec3i, 1, MaxPoints> points;        // model coordinates as read
  Array<Vec3i, 1, MaxPoints> rotated;       // rotated and moved by position
  Array<ScreenPoint, 1, MaxPoints> screen;  // projected points
  Array<DrawEntry, 1, MaxFaces> drawList;   // this frame's visible faces
  Vec3i position;                           // placement added to every rotated point
#if FACETOR_VERTEX_NORMALS
  Array<Vec3i, 1, MaxPoints> vertexNormals;         // per-vertex normals in model space
  Array<Vec3i, 1, MaxPoints> rotatedVertexNormals;  // vertexNormals rotated with the object
  Array<std::int16_t, 1, MaxPoints> vertexShades;   // per-vertex shade level 0..32
#endif
};

// The loaded objects by slot number; an entry owns its record from LoadObject to FreeObject.
extern Array<Object3D*, 1, MaxSlots> objectSlots;

// The record in a slot; stops with run-time error 201 for a slot outside 1..MaxSlots and 204
// for a slot that holds no object.
Object3D& SlotObject(int slot);

// Sets the position of the object in slot.
void SetObjectPosition(int slot, std::int16_t x, std::int16_t y, std::int16_t z);

// Returns the record in slot to the heap.
void FreeObject(int slot);
