// Xlib's answer to a lost X server or a window destroyed from outside is to print its own lines
// and call exit(), whose destructors then talk to the dead connection (and spin or crash).
#pragma once

namespace platform {

// Makes a broken X connection, and any X error against the window, end the program with one
// line and the lost-display exit code instead.
void WatchX11Display();

}  // namespace platform
