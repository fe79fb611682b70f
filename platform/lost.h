// The end of a run whose screen went away from outside (the display server died, the window was
// destroyed): nothing may touch the screen again.
#pragma once

#include <string_view>

namespace platform {

// The exit code of a run whose display was lost.
inline constexpr int DisplayLostExit = 3;

// Completes the capture, says on stderr that the display was lost and why, and exits with
// DisplayLostExit without closing the screen or running any destructor that might.
[[noreturn]] void EndForLostDisplay(std::string_view why);

}  // namespace platform
