// The frame enlarged by whole factors as an indexed PNG, compressed from the frame's own runs
// rather than from the enlarged bytes: a run of one colour becomes a literal and copies of the
// byte before, a repeated row a copy of zeros after PNG's Up filter. So the cost follows the
// frame's runs, not the enlarged picture's size, which at 5x6 is thirty times the frame.
#pragma once

#include <string>

#include "platform/frame.h"

namespace platform {

// The PNG of the frame enlarged by across and down, its palette the entries up to the highest
// one the frame uses; empty when libpng fails.
std::string EncodeEnlargedPng(const FrameBytes& frame, const PaletteBytes& palette, int across,
                              int down);

}  // namespace platform
