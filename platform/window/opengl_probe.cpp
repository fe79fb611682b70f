#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "platform/window/presenter.h"

namespace platform {

namespace {

// Whether the X server has the extension.
bool HasExtension(::Display* display, const char* name) {
  int opcode = 0, event = 0, error = 0;
  return XQueryExtension(display, name, &opcode, &event, &error) != False;
}

}  // namespace

bool OpenGlOnlyOnProcessor(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
    return false;
  ::Display* display = info.info.x11.display;
  // Without GLX there is no OpenGL; without DRI3, DRI2 or NVIDIA's own extension the server
  // lends its clients no GPU, and Mesa can only draw on the processor (Xvfb, most VNC servers).
  if (!HasExtension(display, "GLX")) return true;
  return !HasExtension(display, "DRI3") && !HasExtension(display, "DRI2") &&
         !HasExtension(display, "NV-GLX");
}

}  // namespace platform
