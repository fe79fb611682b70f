// A cube for the engine's tests, built in a record directly, in whichever flavour is built.
#pragma once

#include <cstdint>
#include <memory>

#include "object/object.h"

// A cube with corners at +-50, each side two triangles listed clockwise from outside, whose
// first vertex is moved to the given index (its point is stored there when it fits the record).
inline std::unique_ptr<Object3D> TestCube(int firstVertex = 1) {
  auto cube = std::make_unique<Object3D>();
  const Vec3i points[] = {{-50, 50, -50}, {50, 50, -50}, {50, -50, -50}, {-50, -50, -50},
                          {-50, 50, 50},  {50, 50, 50},  {50, -50, 50},  {-50, -50, 50}};
  const std::int16_t faces[][3] = {{1, 2, 3}, {1, 3, 4}, {6, 5, 8}, {6, 8, 7},
                                   {5, 1, 4}, {5, 4, 8}, {2, 6, 7}, {2, 7, 3},
                                   {5, 6, 2}, {5, 2, 1}, {4, 3, 7}, {4, 7, 8}};
  for (const Vec3i& p : points) cube->points[++cube->pointCount] = p;
  for (const auto& f : faces) {
    Face& face = cube->faces[++cube->faceCount];
    for (int k = 1; k <= 3; ++k)
      face.vertex[k] = static_cast<std::int16_t>(f[k - 1] == 1 ? firstVertex : f[k - 1]);
  }
  if (firstVertex != 1 && firstVertex <= MaxPoints) cube->points[firstVertex] = points[0];
  return cube;
}
