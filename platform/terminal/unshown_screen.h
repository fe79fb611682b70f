// The screen of a run that has nothing to show its picture on (no display server, and a terminal
// that cannot draw, such as TERM=dumb): it says so once, keeps the pace of a screen and ends on a
// key, as the terminal screen does.
#pragma once

#include <memory>
#include <string>

#include "platform/screen.h"

namespace platform {

// Says on standard error, as "programName: why" once the first frame is shown, that nothing is
// shown and why, and that a key ends the run when standard input is a terminal. With watchInput
// false no key is ever pending (the frame count decides alone).
std::unique_ptr<Screen> OpenUnshownScreen(bool watchInput, std::string programName,
                                          std::string why);

}  // namespace platform
