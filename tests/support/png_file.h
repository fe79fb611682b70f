// Indexed PNG files of whole frames, for reference frames kept with the tests.
#pragma once

#include <optional>
#include <string>

#include "tests/support/frames.h"

// Writes a frame as a 320x200 indexed PNG, its 6-bit palette widened to 8 bits.
bool WriteFramePng(const std::string& path, const PaletteFrame& frame);

// Reads a frame written by WriteFramePng; nothing when the file is missing or not such a PNG.
std::optional<PaletteFrame> ReadFramePng(const std::string& path);
