/*
 * Opens a hidden one-pixel OpenGL window just long enough to read the driver's renderer name and
 * look for the names of software rasterizers in it. No window, no context or no name also counts
 * as software. SDL's video must already be running.
 */
#include <SDL.h>

#include <string_view>

#include "platform/window/presenter.h"

namespace platform {

bool SoftwareOpenGl() {
  SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (probe == nullptr) return true;
  bool software = true;
  if (SDL_GLContext context = SDL_GL_CreateContext(probe)) {
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned GlRenderer = 0x1F01;
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString != nullptr ? getString(GlRenderer) : nullptr;
    if (name != nullptr) {
      const std::string_view renderer(reinterpret_cast<const char*>(name));
      software = renderer.find("llvmpipe") != std::string_view::npos ||
                 renderer.find("softpipe") != std::string_view::npos ||
                 renderer.find("Software") != std::string_view::npos;
    }
    // The name belongs to the context, so it is searched before this.
    SDL_GL_DeleteContext(context);
  }
  SDL_DestroyWindow(probe);
  return software;
}

}  // namespace platform
