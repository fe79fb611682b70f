// The fills' entries into the table (fast/x86/levels.h) for a level whose fills differ from the
// others' only in their width: the flat walk of flat_walk.h over the level's Blocks, the Gouraud
// walk of gouraud_walk.h with the spans of gouraud_spans.h over its Pixels. Included by such a
// level's file at the end, inside no namespace, after it has given its Blocks and Pixels.
#pragma once

#include <cstdint>

#include "fast/level_namespace.h"
#include "fast/x86/flat_walk.h"
#include "fast/x86/gouraud_spans.h"
#include "fast/x86/gouraud_walk.h"

namespace fast::FACETOR_LEVEL {

[[gnu::flatten]] bool DrawFlatTriangle(std::int16_t x1, std::int16_t y1, std::int16_t x2,
                                       std::int16_t y2, std::int16_t x3, std::int16_t y3,
                                       std::uint8_t colour, std::uint8_t* frame) {
  return DrawInBlocks<Blocks>(x1, y1, x2, y2, x3, y3, colour, frame);
}

// The walk is inlined whole, so that the boundaries stay in registers.
[[gnu::flatten]] void DrawGouraudTriangle(std::int16_t x1, std::int16_t y1, std::int16_t c1,
                                          std::int16_t x2, std::int16_t y2, std::int16_t c2,
                                          std::int16_t x3, std::int16_t y3, std::int16_t c3,
                                          std::uint8_t* frame) {
  WalkGouraudTriangle<RegisterSpan<Pixels>>({x1, y1, c1}, {x2, y2, c2}, {x3, y3, c3}, frame);
}

}  // namespace fast::FACETOR_LEVEL
