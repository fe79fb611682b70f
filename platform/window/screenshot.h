// The window's screenshot key: the frame on the screen saved as a numbered PNG.
#pragma once

#include <string>
#include <string_view>

#include "platform/frame.h"

namespace platform {

// What saving came to: a short note for the window's title, and the whole line for standard
// error (where a fullscreen window's user still sees it).
struct SaveReport {
  std::string note;
  std::string line;
};

// Saves the frame as an indexed 320x200 PNG under the first free name program-0001.png,
// program-0002.png, ... in the first of the save folders that takes it, never over an existing
// file; tells where it went, or why nothing was saved.
SaveReport SaveScreenshot(std::string_view program, const FrameBytes& frame,
                          const PaletteBytes& palette);

}  // namespace platform
