// The window screen: an SDL window on the desktop showing the frame as a 4:3 picture.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "platform/screen.h"

namespace platform {

// Tells whether a display server is named in the environment (X11 or Wayland).
bool DisplayServerNamed();

// Opens a window titled title, or gives the reason it cannot. With watchInput false key presses
// are ignored; closing the window still ends the program.
std::variant<std::unique_ptr<Screen>, std::string> OpenWindowScreen(std::string_view title,
                                                                    bool watchInput);

}  // namespace platform
