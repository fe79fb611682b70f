// The two ways the window puts the picture on the screen: SDL's accelerated renderer, which
// scales a 320x200 texture on the GPU, and the window's own surface, which we colour and scale
// into ourselves where OpenGL is drawn by the processor.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "platform/frame.h"
#include "platform/options.h"

struct SDL_Window;

namespace platform {

class Presenter {
 public:
  Presenter() = default;
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;
  virtual ~Presenter() = default;

  // Shows the frame in the palette's colours, placed and scaled as chosen, letterboxed in black.
  // False when this way cannot draw a window of its present size, which another way then must.
  [[nodiscard]] virtual bool Show(const FrameBytes& frame, const PaletteBytes& palette) = 0;

  // The window lost its picture (uncovered, resized): the next Show draws all of it again.
  virtual void Redraw() {}
};

// How the picture is shaped and scaled.
struct PictureStyle {
  Aspect aspect = Aspect::Monitor;
  Scaling scaling = Scaling::Sharp;
};

// Draws through SDL's renderer (the accelerated one where there is one); or gives the reason not,
// also where gpuOnly and the renderer would draw on the processor (Mesa's llvmpipe or softpipe).
std::variant<std::unique_ptr<Presenter>, std::string> OpenRendererPresenter(SDL_Window* window,
                                                                            PictureStyle style,
                                                                            bool gpuOnly = false);

// Draws into the window's surface, in X11 shared memory; or gives the reason not.
std::variant<std::unique_ptr<Presenter>, std::string> OpenSurfacePresenter(SDL_Window* window,
                                                                           PictureStyle style);

// Draws into the window's surface from now on, in the place of a way that cannot draw a window
// of its present size; nothing while the window is too large for a surface as well.
std::unique_ptr<Presenter> SurfacePresenterInstead(SDL_Window* window, PictureStyle style);

// Whether OpenGL on the window's display is certainly missing or drawn by the processor, as the
// display server tells before any OpenGL library is loaded; false where it cannot tell so.
bool OpenGlOnlyOnProcessor(SDL_Window* window);

}  // namespace platform
