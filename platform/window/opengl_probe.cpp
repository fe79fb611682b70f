#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <set>
#include <string>

#include "platform/window/presenter.h"

namespace platform {

namespace {

// The names of the X server's extensions, asked in one request.
std::set<std::string> Extensions(::Display* display) {
  int count = 0;
  char** names = XListExtensions(display, &count);
  std::set<std::string> extensions;
  for (int i = 0; i < count; ++i) extensions.insert(names[i]);
  if (names != nullptr) XFreeExtensionList(names);
  return extensions;
}

}  // namespace

bool OpenGlOnlyOnProcessor(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
    return false;
  const std::set<std::string> extensions = Extensions(info.info.x11.display);
  // Without GLX there is no OpenGL; without DRI3, DRI2 or NVIDIA's own extension the server
  // lends its clients no GPU, and Mesa can only draw on the processor (Xvfb, most VNC servers).
  if (!extensions.contains("GLX")) return true;
  return !extensions.contains("DRI3") && !extensions.contains("DRI2") &&
         !extensions.contains("NV-GLX");
}

}  // namespace platform
