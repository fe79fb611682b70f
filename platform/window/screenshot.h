// The window's screenshot key: the frame on the screen saved as a numbered PNG.
#pragma once

#include <string>
#include <string_view>

#include "platform/frame.h"

namespace platform {

// Saves the frame as an indexed 320x200 PNG under the first free name program-0001.png,
// program-0002.png, ... in the current folder, never over an existing file. Gives the note for
// the title: the name saved, or why nothing was.
std::string SaveScreenshot(std::string_view program, const FrameBytes& frame,
                           const PaletteBytes& palette);

}  // namespace platform
