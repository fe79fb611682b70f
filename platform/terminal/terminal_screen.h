// The terminal screen: the frames drawn with character cells in the terminal the program runs in.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "platform/options.h"
#include "platform/screen.h"

namespace platform {

// Tells why standard output is no terminal to draw on (not a terminal at all, or one that says
// it has no cursor addressing); empty when it is one.
std::string CheckTerminal();

// Takes the terminal for pictures of the aspect drawn this way, or gives the reason it cannot.
// With watchInput false no key is ever pending; keys typed meanwhile are still neither echoed nor
// read.
std::variant<std::unique_ptr<Screen>, std::string> OpenTerminalScreen(bool watchInput,
                                                                      Aspect aspect,
                                                                      TerminalDrawing drawing);

}  // namespace platform
