// The Gouraud triangle fill.
#pragma once

#include <cstdint>

#include "display/display.h"
#include "runtime/array.h"

// The entry into the unrolled span sequence for a span of n + 1 pixels.
extern Array<std::uint16_t, 0, 319> spanTable;

// Prepares spanTable; runs once before the first Gouraud fill.
void BuildSpanTable();

// How the fill stores a row's span. Every way stores the same bytes: the unrolled sequence
// entered through spanTable is the reference and the portable one, the others store 16 or 32
// pixels at a time on x86-64 and take a faster walk to the same spans.
enum class GouraudSpan { Table, Sse2, Avx2, Avx512 };

// The way the fill stores its spans: the fastest this processor has, chosen at start-up. Tests
// and benchmarks switch it; a way the processor lacks falls back to one it has.
extern GouraudSpan gouraudSpan;

// Whether this build and processor have that way of storing spans.
bool HasGouraudSpan(GouraudSpan span);

// Paints a triangle with colours interpolated between its corners, clipped to the frame.
void DrawGouraudTriangle(std::int16_t x1, std::int16_t y1, std::int16_t c1, std::int16_t x2,
                         std::int16_t y2, std::int16_t c2, std::int16_t x3, std::int16_t y3,
                         std::int16_t c3, Frame& frame);
