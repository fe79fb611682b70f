// Closing a window as a window manager's close button does (Xlib kept out of the tests' way).
#pragma once

#include <string>

// Sends WM_DELETE_WINDOW to the window on display; tells whether it was sent.
bool AskWindowToClose(const std::string& display, unsigned long window);

// Sends a message to a window just destroyed and waits for the answer: a BadWindow error, handed
// to the process's X error handler. Tells whether the display could be opened.
bool SendToDestroyedWindow(const std::string& display);
