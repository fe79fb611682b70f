#include <SDL.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "platform/window/presenter.h"
#include "platform/window/scale.h"

namespace platform {

namespace {

// Whether the surface's pixels are 32 bits with each colour a whole byte, as the scaler writes.
bool ScalerCanWrite(const SDL_PixelFormat& format) {
  // The mask must be one whole, aligned byte: a 16-bit format's red mask 0xF800 fails, and so does
  // a 10-bit channel such as 0x3FF00000.
  auto byteMask = [](std::uint32_t mask) {
    return mask == 0xFFu || mask == 0xFF00u || mask == 0xFF0000u || mask == 0xFF000000u;
  };
  return format.BytesPerPixel == 4 && byteMask(format.Rmask) && byteMask(format.Gmask) &&
         byteMask(format.Bmask);
}

// The window's surface, or none when its pixels would pass what SDL's int arithmetic holds: SDL
// would multiply the rows by the pitch past INT_MAX and ask for a wrapped size.
SDL_Surface* WindowSurface(SDL_Window* window) {
  int width = 0;
  int height = 0;
  SDL_GetWindowSizeInPixels(window, &width, &height);
  if (std::int64_t{width} * 4 * height > INT_MAX) {
    SDL_SetError("a window of %dx%d pixels is too large for a surface", width, height);
    return nullptr;
  }
  return SDL_GetWindowSurface(window);
}

class SurfacePresenter final : public Presenter {
 public:
  SurfacePresenter(SDL_Window* window, PictureStyle style) : window_(window), style_(style) {}
  ~SurfacePresenter() override {
    if (own_ != nullptr) SDL_FreeSurface(own_);
  }

  bool Show(const FrameBytes& frame, const PaletteBytes& palette) override {
    SDL_Surface* surface = WindowSurface(window_);
    // A window too large for a surface (SDL refuses the size) shows nothing, but stays open.
    if (surface == nullptr) return true;
    SDL_Surface* target = surface;
    // A window of another pixel format (a 16-bit X server) gets our picture converted by SDL.
    if (!ScalerCanWrite(*surface->format)) {
      if (own_ == nullptr || own_->w != surface->w || own_->h != surface->h) {
        if (own_ != nullptr) SDL_FreeSurface(own_);
        own_ =
            SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (own_ == nullptr) return true;
      }
      target = own_;
    }
    // A surface made anew holds nothing of the picture before.
    if (surface != surface_) scaler_.Forget();
    surface_ = surface;
    PixelColours colours;
    for (int i = 0; i < PaletteEntries; ++i) {
      colours[i] = SDL_MapRGB(target->format, Widen(palette[i * 3]), Widen(palette[i * 3 + 1]),
                              Widen(palette[i * 3 + 2]));
    }
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return true;
    const PixelBlock block{static_cast<std::uint32_t*>(target->pixels), target->pitch / 4,
                           target->w, target->h};
    const std::vector<PictureRect>& painted = scaler_.Paint(
        frame, colours, SDL_MapRGB(target->format, 0, 0, 0),
        PlaceWindowPicture(target->w, target->h, style_.aspect), style_.scaling, block);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    // The X server is sent only what changed: nothing at all for a frame like the one before.
    if (painted.empty()) return true;
    rects_.clear();
    for (const PictureRect& rect : painted) {
      rects_.push_back({rect.x, rect.y, rect.width, rect.height});
      SDL_Rect into = rects_.back();
      if (target != surface) SDL_BlitSurface(own_, &rects_.back(), surface, &into);
    }
    SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
    return true;
  }

  void Redraw() override { scaler_.Forget(); }

 private:
  SDL_Window* window_;
  PictureStyle style_;
  FrameScaler scaler_;
  SDL_Surface* own_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // the window's surface the scaler painted last
  std::vector<SDL_Rect> rects_;
};

}  // namespace

std::variant<std::unique_ptr<Presenter>, std::string> OpenSurfacePresenter(SDL_Window* window,
                                                                           PictureStyle style) {
  auto presenter = SurfacePresenterInstead(window, style);
  if (WindowSurface(window) == nullptr)
    return std::string("cannot draw into the window's surface: ") + SDL_GetError();
  return presenter;
}

std::unique_ptr<Presenter> SurfacePresenterInstead(SDL_Window* window, PictureStyle style) {
  // Without this SDL would back the surface with a renderer of its own, OpenGL again.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  return std::make_unique<SurfacePresenter>(window, style);
}

}  // namespace platform
