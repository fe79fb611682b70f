// The window screen: an SDL window on the desktop showing the frame as a 4:3 picture, with the
// window's own keys (fullscreen, screenshot, pause) that never reach the program.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "platform/options.h"
#include "platform/screen.h"

namespace platform {

// Tells why no display server can be reached by the names in the environment (X11 or Wayland);
// empty when one may be.
std::string CheckDisplayServer();

// Why no window opened. A display server that does not answer is worth a line even where the
// program goes on to another screen: the user waited for it.
struct WindowFailure {
  std::string reason;
  bool unanswered = false;
};

// Opens a window titled title, or gives the reason it cannot. Its screenshots and recordings are
// named after program. With watchInput false key presses are ignored; closing the window still
// ends the program.
std::variant<std::unique_ptr<Screen>, WindowFailure> OpenWindowScreen(std::string_view program,
                                                                      std::string_view title,
                                                                      const Options& options,
                                                                      bool watchInput);

}  // namespace platform
