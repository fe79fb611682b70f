// The Gouraud fill with its spans stored by SIMD registers, on x86-64 only.
#pragma once

#include "display/display.h"
#include "raster/wrap.h"

#if defined(__x86_64__)
#define FACETOR_GOURAUD_SIMD 1

// The fill with each span stored 16 pixels at a time by SSE2, the baseline of x86-64.
void DrawGouraudTriangleSse2(Corner p1, Corner p2, Corner p3, Frame& frame);

// The fill with each span stored 32 pixels at a time by AVX2; only where ProcessorHasAvx2().
void DrawGouraudTriangleAvx2(Corner p1, Corner p2, Corner p3, Frame& frame);

// Whether the processor running the program has AVX2.
bool ProcessorHasAvx2();

#else
#define FACETOR_GOURAUD_SIMD 0
#endif
