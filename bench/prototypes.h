// Faster versions of engine steps, measured beside the engine's own; each must give the same
// bytes as the step it would replace.
#pragma once

#include <cstdint>

#include "display/display.h"
#include "object/object.h"
#include "runtime/extended.h"

namespace bench {

// Vertex normals from a vertex-to-face table built once, walking each vertex's faces in the
// same ascending order as the engine, so that every sum is rounded exactly as there.
void ComputeVertexNormalsByAdjacency(Object3D& object);

// Whether the object's vertex normals equal the expected ones for every point.
bool SameVertexNormals(const Array<Vec3i, 1, MaxPoints>& expected, const Object3D& object);

// Round with the conversion inline: the range check of the engine's Round, then one x87 store
// that rounds in the current mode (nearest, ties to even), as llrintl does, without its call.
std::int32_t InlineRound(Extended value);

// TransformObject and ProjectObject with every Round inline; the arithmetic is the engine's.
void TransformObjectInlineRound(Object3D& object);
void ProjectObjectInlineRound(Object3D& object);

// Whether two records hold the same rotated points, normals and screen points.
bool SameTransform(const Object3D& a, const Object3D& b);

// The Gouraud fill with its spans stored 16 pixels at a time by SSE2: each pixel's 8.8 value is
// computed from the span's first value and the pixel's index, in 16-bit lanes that wrap as the
// engine's additions do, so every byte is the one the engine's span sequence stores.
void DrawGouraudTriangleSimd(std::int16_t x1, std::int16_t y1, std::int16_t c1, std::int16_t x2,
                             std::int16_t y2, std::int16_t c2, std::int16_t x3, std::int16_t y3,
                             std::int16_t c3, Frame& frame);

}  // namespace bench
