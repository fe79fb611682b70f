// The flat triangle fill.
#pragma once

#include <cstdint>

#include "display/display.h"

// How the fill walks a triangle's rows and stores their spans. Every way paints the same bytes:
// the plain walk, row by row with a word store sequence, is the reference and the portable one;
// the others, on x86-64 only, set the edges up in one vector division and store each span in
// one 16-, 32- or 64-byte store.
enum class FlatWalk { Plain, Sse2, Avx2, Avx512 };

// The way the fill walks its rows: the fastest this processor has, chosen at start-up. Tests and
// benchmarks switch it; a way the processor lacks falls back to one it has.
extern FlatWalk flatWalk;

// Whether this build and processor have that way of walking rows.
bool HasFlatWalk(FlatWalk walk);

// Paints a triangle in the low byte of colour into frame, clipped to the frame.
void DrawFlatTriangle(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                      std::int16_t x3, std::int16_t y3, std::int16_t colour, Frame& frame);
