/*
 * Each function opens its own connection to the named display, sends one client message to a
 * window and closes the connection again. A display that cannot be opened gives false before
 * anything is sent.
 */
#include "tests/platform/x_close.h"

#include <X11/Xlib.h>

bool AskWindowToClose(const std::string& display, unsigned long window) {
  Display* server = XOpenDisplay(display.c_str());
  if (server == nullptr) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(server, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(server, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  const bool sent = XSendEvent(server, window, False, NoEventMask, &event) != 0;
  XFlush(server);
  XCloseDisplay(server);
  return sent;
}

bool SendToDestroyedWindow(const std::string& display) {
  Display* server = XOpenDisplay(display.c_str());
  if (server == nullptr) return false;
  const Window window = XCreateSimpleWindow(server, DefaultRootWindow(server), 0, 0, 1, 1, 0, 0, 0);
  XDestroyWindow(server, window);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.format = 8;
  XSendEvent(server, window, False, NoEventMask, &event);
  // Waits until the server has handled the send, so the error arrives while the connection is
  // still open.
  XSync(server, False);
  XCloseDisplay(server);
  return true;
}
