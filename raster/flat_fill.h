// The flat triangle fill.
#pragma once

#include <cstdint>

#include "display/display.h"

// Paints a triangle in the low byte of colour into frame, clipped to the frame.
void DrawFlatTriangle(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                      std::int16_t x3, std::int16_t y3, std::int16_t colour, Frame& frame);
