// The x86-64 levels' kernels: SSE2 (every x86-64 processor), AVX2 and AVX-512, each compiled in a
// file of its own with its level's instructions and in a namespace of its own (fast/levels.cmake).
// Each level has what it does better than the level below; the table (fast/table.cpp) takes
// the rest from below.
#pragma once

#include <cstdint>

#include "fast/kernels.h"

// The kernels that differ between the levels only in their width, each level's own copy of the
// code written once for them.
#define FACETOR_LEVEL_KERNELS                                                                  \
  int RotateBatches(const DoubleRotation& m, const Vec3i& q, const Vec3i* from, Vec3i* into,   \
                    int count);                                                                \
  int RotateNormalBatches(const DoubleRotation& m, Face* faces, int count);                    \
  int ProjectBatches(const Vec3i* rotated, ScreenPoint* screen, int eyeZ, int count);          \
  bool DrawFlatTriangle(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,    \
                        std::int16_t x3, std::int16_t y3, std::uint8_t colour,                 \
                        std::uint8_t* frame);                                                  \
  void DrawGouraudTriangle(std::int16_t x1, std::int16_t y1, std::int16_t c1, std::int16_t x2, \
                           std::int16_t y2, std::int16_t c2, std::int16_t x3, std::int16_t y3, \
                           std::int16_t c3, std::uint8_t* frame);

// SSE2: two lanes of doubles, the sort's masks from 16-byte compares, each flat span in one
// 16-byte block, Gouraud spans 16 pixels at a time.
namespace fast::sse2 {
FACETOR_LEVEL_KERNELS
void SortDrawList(DrawEntry* list, int lo, int hi);
}  // namespace fast::sse2

// AVX2: four lanes, each flat span in one 32-byte block, Gouraud spans 32 pixels at a time.
namespace fast::avx2 {
FACETOR_LEVEL_KERNELS
}  // namespace fast::avx2

// AVX-512: eight lanes, each flat span of up to 64 pixels and each short Gouraud span in one
// masked store, the spans of sixteen rows found at once.
namespace fast::avx512 {
FACETOR_LEVEL_KERNELS
}  // namespace fast::avx512

#undef FACETOR_LEVEL_KERNELS
