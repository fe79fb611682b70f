// Faster versions of engine steps, measured beside the engine's own; each must give the same
// bytes as the step it would replace.
#pragma once

#include <cstdint>

#include "display/display.h"
#include "object/object.h"

namespace bench {

// Vertex normals from a vertex-to-face table built once, walking each vertex's faces in the
// same ascending order as the engine, so that every sum is rounded exactly as there.
void ComputeVertexNormalsByAdjacency(Object3D& object);

// Whether the object's vertex normals equal the expected ones for every point.
bool SameVertexNormals(const Array<Vec3i, 1, MaxPoints>& expected, const Object3D& object);

// The Gouraud fill with its spans stored 16 pixels at a time by SSE2: each pixel's 8.8 value is
// computed from the span's first value and the pixel's index, in 16-bit lanes that wrap as the
// engine's additions do, so every byte is the one the engine's span sequence stores.
void DrawGouraudTriangleSimd(std::int16_t x1, std::int16_t y1, std::int16_t c1, std::int16_t x2,
                             std::int16_t y2, std::int16_t c2, std::int16_t x3, std::int16_t y3,
                             std::int16_t c3, Frame& frame);

}  // namespace bench
