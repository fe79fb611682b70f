// The terminal screen: the frames drawn with character cells in the terminal the program runs in.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "platform/screen.h"

namespace platform {

// Tells whether standard output is a terminal to draw on.
bool OutputIsTerminal();

// Takes the terminal for pictures, or gives the reason it cannot. With watchInput false no key is
// ever pending; keys typed meanwhile are still neither echoed nor read.
std::variant<std::unique_ptr<Screen>, std::string> OpenTerminalScreen(bool watchInput);

}  // namespace platform
