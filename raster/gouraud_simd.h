// The Gouraud fill with its spans stored by SIMD registers, on x86-64 only.
#pragma once

#include <cstdint>

#include "display/display.h"

#if defined(__x86_64__)
#define FACETOR_GOURAUD_SIMD 1

// The fills take the corners as DrawGouraudTriangle does, each value in its own register or
// stack slot: three 6-byte corners passed packed into registers cost more to unpack than the
// walk of a small triangle.

// The fill with each span stored 16 pixels at a time by SSE2, the baseline of x86-64.
void DrawGouraudTriangleSse2(std::int16_t x1, std::int16_t y1, std::int16_t c1, std::int16_t x2,
                             std::int16_t y2, std::int16_t c2, std::int16_t x3, std::int16_t y3,
                             std::int16_t c3, Frame& frame);

// The fill with each span stored 32 pixels at a time by AVX2; only where ProcessorHasAvx2().
void DrawGouraudTriangleAvx2(std::int16_t x1, std::int16_t y1, std::int16_t c1, std::int16_t x2,
                             std::int16_t y2, std::int16_t c2, std::int16_t x3, std::int16_t y3,
                             std::int16_t c3, Frame& frame);

// The fill with the spans of sixteen rows found at once and each stored by AVX-512, a short one
// by one masked store; only where ProcessorHasAvx512().
void DrawGouraudTriangleAvx512(std::int16_t x1, std::int16_t y1, std::int16_t c1, std::int16_t x2,
                               std::int16_t y2, std::int16_t c2, std::int16_t x3, std::int16_t y3,
                               std::int16_t c3, Frame& frame);

#else
#define FACETOR_GOURAUD_SIMD 0
#endif
