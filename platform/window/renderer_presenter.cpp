/*
 * Turns each frame's palette indices into 32-bit pixels, uploads them to a streaming texture and
 * has SDL's renderer copy that texture, or a whole-factor enlargement of it, into the picture's
 * place in the window. Open has to succeed before the first Show, which uses the renderer and the
 * frame texture unchecked; the factory function hands out a presenter only after that.
 */
#include <SDL.h>

#include <array>
#include <cstdint>

#include "platform/window/presenter.h"
#include "platform/window/scale.h"

namespace platform {

namespace {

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

  // Makes the renderer and the frame's texture; gives the reason when it cannot.
  std::string Open(SDL_Window* window) {
    // No vsync: the retrace clock paces the frames at 70 Hz whatever the monitor's rate.
    renderer_ = SDL_CreateRenderer(window, -1, 0);
    if (renderer_ == nullptr) return std::string("cannot draw into the window: ") + SDL_GetError();
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 FrameWidth, FrameHeight);
    if (texture_ == nullptr) return std::string("cannot make the frame texture: ") + SDL_GetError();
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    return {};
  }

  void Show(const FrameBytes& frame, const PaletteBytes& palette) override {
    std::array<std::uint32_t, PaletteEntries> colours;
    for (int i = 0; i < PaletteEntries; ++i) {
      // Opaque alpha in the top byte, then red, green and blue: widened values of 255, 128 and 0
      // make 0xFFFF8000.
      colours[i] = 0xFF000000u | std::uint32_t{Widen(palette[i * 3])} << 16 |
                   std::uint32_t{Widen(palette[i * 3 + 1])} << 8 | Widen(palette[i * 3 + 2]);
    }
    for (int i = 0; i < FrameSize; ++i) pixels_[i] = colours[frame[i]];
    // The pitch is in bytes: 320 pixels of 4 bytes make 1280.
    SDL_UpdateTexture(texture_, nullptr, pixels_.data(), FrameWidth * 4);

    int width = 0, height = 0;
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return;
    const PictureRect place = PlaceWindowPicture(width, height, style_.aspect);
    const SDL_Rect target{place.x, place.y, place.width, place.height};
    // Comes before the clear because it may point the renderer at another texture; by its return
    // the target is the window again.
    SDL_Texture* picture = Sharpened(place);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, picture, nullptr, &target);
    SDL_RenderPresent(renderer_);
  }

 private:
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
  std::array<std::uint32_t, FrameSize> pixels_{};
};

}  // namespace

std::variant<std::unique_ptr<Presenter>, std::string> OpenRendererPresenter(SDL_Window* window,
                                                                            PictureStyle style) {
  auto presenter = std::make_unique<RendererPresenter>(style);
  // On failure the presenter is destroyed on return, releasing whatever Open had already made.
  if (std::string reason = presenter->Open(window); !reason.empty()) return reason;
  return std::unique_ptr<Presenter>(std::move(presenter));
}

}  // namespace platform
