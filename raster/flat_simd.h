// The flat fill's fast walks, on x86-64 only.
#pragma once

#include <cstdint>

#include "display/display.h"

// The plain walk, the reference: every row stepped on its own, its span stored a word at a time.
void DrawFlatTrianglePlain(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                           std::int16_t x3, std::int16_t y3, std::uint8_t colour, Frame& frame);

#if defined(__x86_64__)
#define FACETOR_FLAT_SIMD 1

// The fast walks paint a triangle whose corners lie within 32,767 pixels of each other in x and
// in y, and hand any other to the plain walk.

// The walk with each span stored in one 16-byte block by SSE2, the baseline of x86-64.
void DrawFlatTriangleSse2(int x1, int y1, int x2, int y2, int x3, int y3, std::uint8_t colour,
                          Frame& frame);

// The walk with each span stored in one 32-byte block by AVX2; only where the processor has it.
void DrawFlatTriangleAvx2(int x1, int y1, int x2, int y2, int x3, int y3, std::uint8_t colour,
                          Frame& frame);

// The walk with each span of up to 64 pixels stored by one masked AVX-512 store; only where the
// processor has AVX-512BW and BMI2.
void DrawFlatTriangleAvx512(int x1, int y1, int x2, int y2, int x3, int y3, std::uint8_t colour,
                            Frame& frame);

#else
#define FACETOR_FLAT_SIMD 0
#endif
