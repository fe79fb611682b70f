// Frames as the raw capture holds them, and the one reader of raw captures.
#pragma once

#include <string>
#include <vector>

#include "platform/frame.h"

// One frame and its palette, as the raw capture holds them.
struct PaletteFrame {
  platform::PaletteBytes palette{};
  platform::FrameBytes pixels{};
  bool operator==(const PaletteFrame&) const = default;
};

// The frames of a raw capture; a cut-off last frame is left out.
std::vector<PaletteFrame> ReadRaw(const std::string& path);
