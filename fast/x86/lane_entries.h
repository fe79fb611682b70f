// The rotation's and the projection's entries into the table (fast/x86/levels.h) for a level:
// the lane kernels of transform_lanes.h over the level's Lanes. Included by a level's file at the
// end, inside no namespace, after it has given its Lanes.
#pragma once

#include "fast/level_namespace.h"
#include "fast/x86/transform_lanes.h"

namespace fast::FACETOR_LEVEL {

int RotateBatches(const DoubleRotation& m, const Vec3i& q, const Vec3i* from, Vec3i* into,
                  int count) {
  return RotatePoints<Lanes>(m, q, from, into, count);
}

int RotateNormalBatches(const DoubleRotation& m, Face* faces, int count) {
  return RotateFaceNormals<Lanes>(m, faces, count);
}

int ProjectBatches(const Vec3i* rotated, ScreenPoint* screen, int eyeZ, int count) {
  return ProjectPoints<Lanes>(rotated, screen, eyeZ, count);
}

}  // namespace fast::FACETOR_LEVEL
