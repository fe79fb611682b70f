// The Gouraud triangle fill.
#pragma once

#include <cstdint>

#include "display/display.h"
#include "runtime/array.h"

// The entry into the unrolled span sequence for a span of n + 1 pixels.
extern Array<std::uint16_t, 0, 319> spanTable;

// Prepares spanTable; runs once before the first Gouraud fill.
void BuildSpanTable();

// Paints a triangle with colours interpolated between its corners, clipped to the frame.
void DrawGouraudTriangle(std::int16_t x1, std::int16_t y1, std::int16_t c1, std::int16_t x2,
                         std::int16_t y2, std::int16_t c2, std::int16_t x3, std::int16_t y3,
                         std::int16_t c3, Frame& frame);
