#include "platform/window/window_screen.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/fit.h"
#include "platform/pacer.h"

namespace platform {

namespace {

// Three screen pixels for each of the 320 columns; 720 rows make the picture 4:3.
constexpr int DefaultWidth = 960;
constexpr int DefaultHeight = 720;

// Named in the environment.
bool Named(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The video drivers that put a window before a user, of the display servers the environment
// names (trying the others only adds their complaints); SDL's offscreen and dummy drivers would
// draw into nothing.
std::string RealDrivers() {
  std::string drivers;
  if (Named("DISPLAY")) drivers = "x11";
  if (Named("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
  return drivers;
}

// Whether SDL's chosen driver is one of those.
bool IsRealDriver(const char* name) {
  if (name == nullptr) return false;
  const std::string_view driver(name);
  return driver == "x11" || driver == "wayland";
}

// What failed, and SDL's word on why.
std::string SdlFailure(const char* what) {
  return std::string(what) + ": " + SDL_GetError();
}

// The largest 4:3 window up to the default size that fits the usable part of the desktop.
void ChooseWindowSize(int& width, int& height) {
  width = DefaultWidth;
  height = DefaultHeight;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
  if (usable.w >= width && usable.h >= height) return;
  const PictureRect fit = FitPicture(std::min(usable.w, width), std::min(usable.h, height));
  width = fit.width;
  height = fit.height;
}

class WindowScreen final : public Screen {
 public:
  // Nothing is open until Open.
  explicit WindowScreen(bool watchInput) : watchInput_(watchInput) {}

  // Closes the window and SDL's video.
  ~WindowScreen() override {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
  }

  // Brings up SDL's video on a real display server, the window, its renderer and texture.
  std::string Open(std::string_view title) {
    // Ctrl-C in the starting terminal ends the program as any other program; SDL would turn it
    // into a quit event instead.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A window among others: the desktop's compositor stays on.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // A user's own SDL_VIDEODRIVER wins over this; the check after the start catches it.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, RealDrivers().c_str());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return SdlFailure("no display server");
    videoStarted_ = true;
    if (!IsRealDriver(SDL_GetCurrentVideoDriver()))
      return std::string("SDL chose its ") + SDL_GetCurrentVideoDriver() +
             " video driver, which shows no window";

    int width = 0, height = 0;
    ChooseWindowSize(width, height);
    const std::string name(title);
    window_ = SDL_CreateWindow(name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                               height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ == nullptr) return SdlFailure("cannot open a window");
    // No vsync: the retrace clock paces the frames at 70 Hz whatever the monitor's rate.
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) return SdlFailure("cannot draw into the window");
    // Each frame pixel becomes a block of screen pixels, never a blur.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 FrameWidth, FrameHeight);
    if (texture_ == nullptr) return SdlFailure("cannot make the frame texture");
    SDL_StopTextInput();
    return {};
  }

  // Colours the frame through the palette and shows it, letterboxed at 4:3.
  void Present(const FrameBytes& frame, const PaletteBytes& palette) override {
    std::array<std::uint32_t, PaletteEntries> colours;
    for (int i = 0; i < PaletteEntries; ++i) {
      colours[i] = 0xFF000000u | std::uint32_t{Widen(palette[i * 3])} << 16 |
                   std::uint32_t{Widen(palette[i * 3 + 1])} << 8 | Widen(palette[i * 3 + 2]);
    }
    for (int i = 0; i < FrameSize; ++i) pixels_[i] = colours[frame[i]];
    SDL_UpdateTexture(texture_, nullptr, pixels_.data(), FrameWidth * 4);

    int width = 0, height = 0;
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return;
    const PictureRect fit = FitPicture(width, height);
    const SDL_Rect target{fit.x, fit.y, fit.width, fit.height};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
  }

  // Sleeps until the next tick of the 70 Hz clock.
  void WaitRetrace() override { pacer_.WaitNextTick(); }

  // A key press, or the window being closed, is pending until the program ends: both stay in
  // SDL's queue unread. Everything else is dropped so that the queue never fills up.
  bool KeyPending() override {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_QUIT + 1, SDL_KEYDOWN - 1);
    SDL_FlushEvents(SDL_KEYDOWN + 1, SDL_LASTEVENT);
    SDL_Event event;
    if (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) return true;
    if (!watchInput_) {
      SDL_FlushEvent(SDL_KEYDOWN);
      return false;
    }
    return SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN) > 0;
  }

 private:
  bool watchInput_;
  bool videoStarted_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::array<std::uint32_t, FrameSize> pixels_{};
  RetracePacer pacer_;
};

}  // namespace

bool DisplayServerNamed() {
  return !RealDrivers().empty();
}

std::variant<std::unique_ptr<Screen>, std::string> OpenWindowScreen(std::string_view title,
                                                                    bool watchInput) {
  auto screen = std::make_unique<WindowScreen>(watchInput);
  if (std::string reason = screen->Open(title); !reason.empty()) return reason;
  return std::unique_ptr<Screen>(std::move(screen));
}

}  // namespace platform
