#include "platform/window/x11_loss.h"

#include <X11/Xlib.h>

#include <string>

#include "platform/lost.h"

namespace platform {

namespace {

// The server went away, or closed our connection (xkill).
int OnBrokenConnection(Display*) {
  EndForLostDisplay("the connection to the X server broke");
}

// Requests SDL expects to fail are made under a handler of its own; anything that reaches this
// one means the window is no longer ours to draw into.
int OnError(Display*, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable)
    EndForLostDisplay("the window was destroyed");
  EndForLostDisplay("the X server refused a request, error " +
                    std::to_string(static_cast<int>(error->error_code)));
}

}  // namespace

void WatchX11Display() {
  XSetIOErrorHandler(OnBrokenConnection);
  XSetErrorHandler(OnError);
}

}  // namespace platform
