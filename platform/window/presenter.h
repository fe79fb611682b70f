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
  virtual void Show(const FrameBytes& frame, const PaletteBytes& palette) = 0;
};

// How the picture is shaped and scaled.
struct PictureStyle {
  Aspect aspect = Aspect::Monitor;
  Scaling scaling = Scaling::Sharp;
};

// Draws through SDL's renderer (the accelerated one where there is one); or gives the reason not.
std::variant<std::unique_ptr<Presenter>, std::string> OpenRendererPresenter(SDL_Window* window,
                                                                            PictureStyle style);

// Draws into the window's surface, in X11 shared memory; or gives the reason not.
std::variant<std::unique_ptr<Presenter>, std::string> OpenSurfacePresenter(SDL_Window* window,
                                                                           PictureStyle style);

// Whether OpenGL here is drawn by the processor (Mesa's llvmpipe or softpipe), or missing.
bool SoftwareOpenGl();

}  // namespace platform
