#include "platform/window/x11_loss.h"

#include <X11/Xlib.h>

#include <atomic>
#include <string>

#include "platform/lost.h"

namespace platform {

namespace {

// Whether the window screen is closing; Xlib's handlers take no context of their own.
std::atomic<bool> closing{false};

// The server went away, or closed our connection (xkill).
int OnBrokenConnection(Display*) {
  EndForLostDisplay("the connection to the X server broke");
}

// Requests SDL expects to fail are made under a handler of its own; anything else that reaches
// this one while the window is open means the window is no longer ours to draw into.
int OnError(Display*, XErrorEvent* error) {
  if (closing) return 0;
  if (error->error_code == BadWindow || error->error_code == BadDrawable)
    EndForLostDisplay("the window was destroyed");
  EndForLostDisplay("the X server refused a request, error " +
                    std::to_string(static_cast<int>(error->error_code)));
}

}  // namespace

void WatchX11Display() {
  closing = false;
  XSetIOErrorHandler(OnBrokenConnection);
  XSetErrorHandler(OnError);
}

void ExpectX11Closing() {
  closing = true;
}

}  // namespace platform
