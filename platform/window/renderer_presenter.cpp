#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

#include "platform/window/presenter.h"
#include "platform/window/scale.h"

namespace platform {

namespace {

// Whether the renderer draws on the processor: SDL's own software renderer, or OpenGL by Mesa's
// llvmpipe or softpipe, as the renderer's context (current once it is made) names itself.
bool DrawsOnProcessor(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) != 0)
    return true;
  if (SDL_GL_GetCurrentContext() == nullptr) return false;
  using GetString = const unsigned char* (*)(unsigned);
  constexpr unsigned GlRenderer = 0x1F01;
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString != nullptr ? getString(GlRenderer) : nullptr;
  if (name == nullptr) return true;
  const std::string_view named(reinterpret_cast<const char*>(name));
  return named.find("llvmpipe") != std::string_view::npos ||
         named.find("softpipe") != std::string_view::npos ||
         named.find("Software") != std::string_view::npos;
}

// The X server held for this client alone while it lives (none without a display): the requests
// of other clients wait.
class HeldServer {
 public:
  explicit HeldServer(::Display* display) : display_(display) {
    if (display_ != nullptr) XGrabServer(display_);
  }
  HeldServer(const HeldServer&) = delete;
  HeldServer& operator=(const HeldServer&) = delete;
  ~HeldServer() {
    if (display_ == nullptr) return;
    XUngrabServer(display_);
    XFlush(display_);
  }

 private:
  ::Display* display_;
};

class RendererPresenter final : public Presenter {
 public:
  explicit RendererPresenter(PictureStyle style) : style_(style) {}
  // Textures go before the renderer, because destroying the renderer frees its textures too and
  // would leave these pointers dangling. The null checks cover an Open that stopped halfway.
  ~RendererPresenter() override {
    if (sharp_ != nullptr) SDL_DestroyTexture(sharp_);
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  }

  // Makes the renderer and the frame's texture; gives the reason when it cannot, or when it
  // would draw on the processor and only a GPU will do.
  std::string Open(SDL_Window* window, bool gpuOnly) {
    // No vsync: the retrace clock paces the frames at 70 Hz whatever the monitor's rate.
    renderer_ = SDL_CreateRenderer(window, -1, 0);
    if (renderer_ == nullptr) return std::string("cannot draw into the window: ") + SDL_GetError();
    processor_ = DrawsOnProcessor(renderer_);
    if (gpuOnly && processor_) return "the renderer draws on the processor";
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 FrameWidth, FrameHeight);
    if (texture_ == nullptr) return std::string("cannot make the frame texture: ") + SDL_GetError();
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
      if (info.max_texture_width > 0) largestWidth_ = info.max_texture_width;
      if (info.max_texture_height > 0) largestHeight_ = info.max_texture_height;
    }
    // A window manager keeps the window within what the GL can draw; a resize from elsewhere
    // (another client, a window without a manager) is caught by Show.
    SDL_SetWindowMaximumSize(window, largestWidth_, largestHeight_);
    // The renderer's window is one of its own kind, made anew by SDL_CreateRenderer.
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (SDL_GetWindowWMInfo(window, &wm) == SDL_TRUE && wm.subsystem == SDL_SYSWM_X11) {
      display_ = wm.info.x11.display;
      xWindow_ = wm.info.x11.window;
    }
    return {};
  }

  bool Show(const FrameBytes& frame, const PaletteBytes& palette) override {
    int width = 0, height = 0;
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return true;
    // A window larger than the GL's largest texture is beyond what its drawable can be too:
    // Mesa's llvmpipe crashes, or Xlib aborts on the oversized image.
    if (!WithinLargest(width, height)) return false;

    std::array<std::uint32_t, PaletteEntries> colours;
    for (int i = 0; i < PaletteEntries; ++i) {
      colours[i] = 0xFF000000u | std::uint32_t{Widen(palette[i * 3])} << 16 |
                   std::uint32_t{Widen(palette[i * 3 + 1])} << 8 | Widen(palette[i * 3 + 2]);
    }
    for (int i = 0; i < FrameSize; ++i) pixels_[i] = colours[frame[i]];
    // OpenGL on X takes the window's size from the server at its first drawing of a frame, which
    // SDL may not have heard of yet: asked right before it. On the processor the server is held
    // from the question to that first drawing, the clear, so that a resize from elsewhere cannot
    // come between: llvmpipe does not survive a drawable beyond its largest.
    {
      const HeldServer held(processor_ ? display_ : nullptr);
      if (!WithinLargest(ServerSize())) return false;
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
      SDL_RenderFlush(renderer_);
    }
    SDL_UpdateTexture(texture_, nullptr, pixels_.data(), FrameWidth * 4);

    const PictureRect place = PlaceWindowPicture(width, height, style_.aspect);
    const SDL_Rect target{place.x, place.y, place.width, place.height};
    SDL_Texture* picture = Sharpened(place);
    SDL_RenderCopy(renderer_, picture, nullptr, &target);
    SDL_RenderPresent(renderer_);
    return true;
  }

 private:
  // Whether a drawable of this size is one the GL can draw.
  bool WithinLargest(int width, int height) const {
    return width <= largestWidth_ && height <= largestHeight_;
  }
  bool WithinLargest(const std::pair<int, int>& size) const {
    return WithinLargest(size.first, size.second);
  }

  // The window's size as the X server has it now; none (0 by 0) away from X.
  std::pair<int, int> ServerSize() const {
    if (display_ == nullptr) return {0, 0};
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (XGetGeometry(display_, xWindow_, &root, &x, &y, &width, &height, &border, &depth) == 0)
      return {0, 0};
    return {static_cast<int>(width), static_cast<int>(height)};
  }

  // The texture to stretch into the place: for sharp scaling the frame blown up by the whole
  // factor (each pixel a square block), which the GPU then stretches smoothly; else the frame.
  SDL_Texture* Sharpened(const PictureRect& place) {
    // A 960x720 place has factor 3, but 3 times the frame is 960x600, so the enlarged texture is
    // needed to stretch the height smoothly. A 640x400 place is exactly factor 2 and takes the
    // frame texture as it is.
    const int factor = WholeFactor(place.width, place.height);
    if (style_.scaling == Scaling::Nearest || !SDL_RenderTargetSupported(renderer_) ||
        (place.width == FrameWidth * factor && place.height == FrameHeight * factor))
      return texture_;
    // The enlarged texture is kept from frame to frame until the factor changes. After a failed
    // creation it is null, so the next Show tries again.
    if (sharp_ == nullptr || sharpFactor_ != factor) {
      if (sharp_ != nullptr) SDL_DestroyTexture(sharp_);
      sharp_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                 FrameWidth * factor, FrameHeight * factor);
      sharpFactor_ = factor;
      if (sharp_ == nullptr) return texture_;
      SDL_SetTextureScaleMode(sharp_, SDL_ScaleModeLinear);
    }
    if (SDL_SetRenderTarget(renderer_, sharp_) != 0) return texture_;
    // The frame texture scales by nearest pixel, so this copy makes the square blocks; it covers
    // the whole target, which therefore needs no clearing.
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    return sharp_;
  }

  PictureStyle style_;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_Texture* sharp_ = nullptr;
  int sharpFactor_ = 0;
  // The largest texture the renderer takes, as its GL reports it; no limit where it reports none.
  int largestWidth_ = std::numeric_limits<int>::max();
  int largestHeight_ = std::numeric_limits<int>::max();
  bool processor_ = false;        // the renderer draws on the processor
  ::Display* display_ = nullptr;  // the X server's connection and the window there, on X11
  ::Window xWindow_ = 0;
  std::array<std::uint32_t, FrameSize> pixels_{};
};

}  // namespace

std::variant<std::unique_ptr<Presenter>, std::string> OpenRendererPresenter(SDL_Window* window,
                                                                            PictureStyle style,
                                                                            bool gpuOnly) {
  auto presenter = std::make_unique<RendererPresenter>(style);
  if (std::string reason = presenter->Open(window, gpuOnly); !reason.empty()) return reason;
  return std::unique_ptr<Presenter>(std::move(presenter));
}

}  // namespace platform
