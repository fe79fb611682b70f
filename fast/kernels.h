// The table of the stages' kernels: for every level, what it does in each stage. A stage's entry
// point (TransformObject, ClassifyFaces, SortDrawList, the fills) asks the table of the level the
// engine runs at, once, and goes its plain way where the level has no kernel for it. The table
// itself is fast/table.cpp; the kernels hand every value they cannot prove, or that would stop
// the program, to the plain engine's own step, so that every stop comes from the plain engine.
#pragma once

#include <cstdint>

#include "fast/level.h"
#include "object/object.h"

namespace fast {

// The rotation's nine coefficients in double: each a Real of 40 significant bits, which double
// holds exactly.
struct DoubleRotation {
  double m11, m12, m13, m21, m22, m23, m31, m32, m33;
};

// A level's kernels; a null one leaves that stage, or that part of it, to the plain way.
struct Kernels {
  // Rotation and projection: the whole of TransformObject and of ProjectObject.
  void (*transformObject)(Object3D& object);
  void (*projectObject)(Object3D& object);
  // What those two take several values at a time: count vectors from the first on turned by m
  // (with q added, or none for normals), or rotated points projected with the eye at eyeZ, a
  // batch of lanes at a time up to the first batch with a value not proven or beyond 16 bits;
  // each gives how many it stored.
  int (*rotateBatches)(const DoubleRotation& m, const Vec3i& q, const Vec3i* from, Vec3i* into,
                       int count);
  int (*rotateNormalBatches)(const DoubleRotation& m, Face* faces, int count);
  int (*projectBatches)(const Vec3i* rotated, ScreenPoint* screen, int eyeZ, int count);

  // ClassifyFaces with the light given.
  void (*classifyFaces)(Object3D& object, const Vec3i& light);

  // SortDrawList of entries lo..hi, counted from 0, both within the list.
  void (*sortDrawList)(DrawEntry* list, int lo, int hi);

  // DrawFlatTriangle into the frame's 64,000 bytes; false, with nothing painted, for a triangle
  // left to the plain way.
  bool (*drawFlatTriangle)(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                           std::int16_t x3, std::int16_t y3, std::uint8_t colour,
                           std::uint8_t* frame);

  // DrawGouraudTriangle into the frame's 64,000 bytes.
  void (*drawGouraudTriangle)(std::int16_t x1, std::int16_t y1, std::int16_t c1, std::int16_t x2,
                              std::int16_t y2, std::int16_t c2, std::int16_t x3, std::int16_t y3,
                              std::int16_t c3, std::uint8_t* frame);
};

// Every level's kernels, by level.
extern const Kernels levelKernels[LevelCount];

// The kernels of the level the engine runs at.
inline const Kernels& ChosenKernels() {
  return levelKernels[static_cast<int>(engineLevel)];
}

}  // namespace fast
