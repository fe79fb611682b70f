// Xlib's answer to a lost X server or a window destroyed from outside is to print its own lines
// and call exit(), whose destructors then talk to the dead connection (and spin or crash).
#pragma once

namespace platform {

// Makes a broken X connection, and any X error against the window, end the program with one
// line and the lost-display exit code instead. Made before SDL's video starts, so that the
// handler SDL keeps aside and puts back as it closes is this one.
void WatchX11Display();

// From here on the window is being closed by us: an X error now answers one of the last
// requests about a window on its way out (SDL wakes its own event wait with a message to the
// window over a second connection, which the server may take after the window is gone) and is
// no loss. A broken connection still is.
void ExpectX11Closing();

}  // namespace platform
