#include "platform/window/window_screen.h"

#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/ending.h"
#include "platform/pacer.h"
#include "platform/window/display_answer.h"
#include "platform/window/key_recording.h"
#include "platform/window/presenter.h"
#include "platform/window/scale.h"
#include "platform/window/screenshot.h"
#include "platform/window/x11_loss.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// How long the title tells of the keys at the start, and of a screenshot.
constexpr auto KeysNoteTime = std::chrono::seconds(6);
constexpr auto SavedNoteTime = std::chrono::seconds(3);

// While paused, how often the title and the window's state are looked after.
constexpr int PausedPollMs = 50;

// The environment's value of name, or nothing.
std::string_view Get(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Where the Wayland library looks for the compositor's socket; empty when it cannot tell (it
// then prints its own complaint, which the user should not see before ours).
std::string WaylandSocket() {
  const std::string_view name = Get("WAYLAND_DISPLAY");
  if (name.starts_with('/')) return std::string(name);
  const std::string_view runtime = Get("XDG_RUNTIME_DIR");
  if (runtime.empty()) return {};
  return std::string(runtime) + "/" + std::string(name);
}

// Whether WAYLAND_DISPLAY names a socket that is there.
bool WaylandSocketThere() {
  const std::string socket = WaylandSocket();
  struct stat status;
  return !socket.empty() && stat(socket.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

// The video drivers that put a window before a user, of the display servers the environment
// names (trying the others only adds their complaints); SDL's offscreen and dummy drivers would
// draw into nothing.
std::string RealDrivers() {
  std::string drivers;
  if (!Get("DISPLAY").empty()) drivers = "x11";
  if (!Get("WAYLAND_DISPLAY").empty() && WaylandSocketThere())
    drivers += drivers.empty() ? "wayland" : ",wayland";
  return drivers;
}

// Those of the drivers that answer in time; reasons gets the lines of those that do not, and
// held the X check's connection.
std::string AnsweringDrivers(std::string& reasons, HeldXConnection& held) {
  std::string drivers;
  for (std::string_view driver : {"x11", "wayland"}) {
    if (RealDrivers().find(driver) == std::string::npos) continue;
    std::string silent;
    if (driver == "x11") {
      XAnswer answer = CheckXAnswers(std::string(Get("DISPLAY")));
      silent = std::move(answer.silent);
      held = std::move(answer.held);
    } else {
      silent = CheckWaylandAnswers(WaylandSocket());
    }
    if (!silent.empty()) {
      reasons += reasons.empty() ? silent : ", and " + silent;
    } else {
      drivers += drivers.empty() ? std::string(driver) : "," + std::string(driver);
    }
  }
  return drivers;
}

// Whether SDL's chosen driver is one of those.
bool IsRealDriver(const char* name) {
  if (name == nullptr) return false;
  const std::string_view driver(name);
  return driver == "x11" || driver == "wayland";
}

// An environment variable set for a while, then put back as it was.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* before = std::getenv(name)) before_ = before;
    setenv(name, value, 1);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;
  ~ScopedVariable() {
    if (before_) {
      setenv(name_, before_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> before_;
};

// What failed, and SDL's word on why.
std::string SdlFailure(const char* what) {
  return std::string(what) + ": " + SDL_GetError();
}

// The largest window up to three screen pixels a frame pixel across that fits the usable part
// of the desktop, its picture filling it.
void ChooseWindowSize(Aspect aspect, int& width, int& height) {
  width = FrameWidth * 3;
  height = aspect == Aspect::Square ? FrameHeight * 3 : width * 3 / 4;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
  if (usable.w >= width && usable.h >= height) return;
  const PictureRect fit =
      PlaceWindowPicture(std::min(usable.w, width), std::min(usable.h, height), aspect);
  width = fit.width;
  height = fit.height;
}

// Keys that only change others: alone they are no key press, as on a PC keyboard, and Alt must
// be held for Alt+Enter without ending the program.
bool IsModifier(SDL_Scancode key) {
  return (key >= SDL_SCANCODE_LCTRL && key <= SDL_SCANCODE_RGUI) || key == SDL_SCANCODE_MODE ||
         key == SDL_SCANCODE_CAPSLOCK || key == SDL_SCANCODE_NUMLOCKCLEAR ||
         key == SDL_SCANCODE_SCROLLLOCK;
}

class WindowScreen final : public Screen {
 public:
  // Nothing is open until Open.
  WindowScreen(std::string_view program, std::string_view title, const Options& options,
               bool watchInput)
      : program_(program),
        title_(title),
        options_(options),
        watchInput_(watchInput),
        recording_(program_) {}

  // Finishes a recording under way, closes the window and SDL's video.
  ~WindowScreen() override {
    Tell(recording_.Stop().line);
    ExpectX11Closing();
    presenter_.reset();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
  }

  // Brings up SDL's video on a real display server that answers, the window and its way of
  // drawing.
  WindowFailure Open() {
    std::string silent;
    HeldXConnection held;
    const std::string drivers = AnsweringDrivers(silent, held);
    if (drivers.empty()) return {silent, true};
    // Ctrl-C in the starting terminal ends the program as any other program; SDL would turn it
    // into a quit event instead.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A window among others: the desktop's compositor stays on.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // A user's own SDL_VIDEODRIVER wins over this; the check after the start catches it.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    // SDL's X11 driver puts back the error handler it found at its start before its last
    // requests' errors arrive, as it closes: that must be ours, not Xlib's exit(1).
    WatchX11Display();
    // The window reads no text: the compose table of Xlib's input method, which SDL's X11
    // driver opens for the keyboard (half a megabyte of text parsed, a third of the processor
    // time of the window's start), is of no use to it. No other thread runs yet to read the
    // environment meanwhile.
    const ScopedVariable noCompose("XCOMPOSEFILE", "/dev/null");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return {SdlFailure("no display server")};
    videoStarted_ = true;
    held.Release();
    if (!IsRealDriver(SDL_GetCurrentVideoDriver()))
      return {std::string("SDL chose its ") + SDL_GetCurrentVideoDriver() +
              " video driver, which shows no window"};
    // SDL's driver sets a handler of its own at its start, which hands errors to the one it found.
    if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11") WatchX11Display();

    int width = 0, height = 0;
    ChooseWindowSize(options_.aspect, width, height);
    // Hidden until it can be drawn into: SDL's OpenGL renderer replaces the window by one of its
    // own kind, which the user would see open, vanish and open again.
    window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               width, height,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ == nullptr) return {SdlFailure("cannot open a window")};
    auto presenter = OpenPresenter({options_.aspect, options_.scaling});
    if (auto* reason = std::get_if<std::string>(&presenter)) return {*reason};
    presenter_ = std::move(std::get<std::unique_ptr<Presenter>>(presenter));
    SDL_ShowWindow(window_);
    SDL_StopTextInput();
    Note("F11 or Alt+Enter fullscreen, F12 screenshot, F9 records, Pause pauses, other keys end",
         KeysNoteTime);
    return {};
  }

  // Shows the frame and keeps it for the screenshot key and for redrawing while paused; a
  // recording takes it too.
  void Present(const FrameBytes& frame, const PaletteBytes& palette) override {
    shownFrame_ = frame;
    shownPalette_ = palette;
    shown_ = true;
    Show();
    if (recording_.Recording()) Report(recording_.Record(frame, palette));
  }

  // Sleeps until the next tick of the 70 Hz clock.
  void WaitRetrace() override { pacer_.WaitNextTick(); }

  // Handles what happened to the window since the last look; a key press or the window being
  // closed is pending from then on until the program ends. While paused this returns only once
  // the pause ends, and the clock starts anew from then.
  bool KeyPending() override {
    HandleEvents();
    // A signal held off while a file is written ends the pause: the program then ends by it.
    while (paused_ && !ending_ && EndingSignal() == 0) {
      SDL_WaitEventTimeout(nullptr, PausedPollMs);
      HandleEvents();
      UpdateTitle();
    }
    UpdateTitle();
    return ending_;
  }

 private:
  // Takes every waiting event, so that the queue never fills up.
  void HandleEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) ending_ = true;
      if (event.type == SDL_KEYDOWN && event.key.repeat == 0) OnKey(event.key.keysym);
      // The picture is drawn whole again when the window needs it (resized, uncovered), at once
      // while paused.
      if (event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
        presenter_->Redraw();
        if (paused_ && shown_) Show();
      }
    }
  }

  // The way of drawing the settings ask for; by default SDL's renderer where its OpenGL runs on a
  // GPU, else the surface: Mesa's software OpenGL would spend a core's worth of threads on
  // scaling one small picture. The display's word that it has no GPU spares loading OpenGL.
  std::variant<std::unique_ptr<Presenter>, std::string> OpenPresenter(const PictureStyle& style) {
    if (options_.presenting == Presenting::Surface) return OpenSurfacePresenter(window_, style);
    if (options_.presenting == Presenting::Renderer) return OpenRendererPresenter(window_, style);
    if (!OpenGlOnlyOnProcessor(window_)) {
      auto renderer = OpenRendererPresenter(window_, style, true);
      if (std::holds_alternative<std::unique_ptr<Presenter>>(renderer)) return renderer;
    }
    auto surface = OpenSurfacePresenter(window_, style);
    // A compositor that lends no surface still takes a renderer.
    if (std::holds_alternative<std::string>(surface)) return OpenRendererPresenter(window_, style);
    return surface;
  }

  // Shows the frame kept; where the renderer cannot draw a window this large, the window's own
  // surface draws it from then on.
  void Show() {
    if (presenter_->Show(shownFrame_, shownPalette_)) return;
    presenter_.reset();
    presenter_ = SurfacePresenterInstead(window_, {options_.aspect, options_.scaling});
    static_cast<void>(presenter_->Show(shownFrame_, shownPalette_));
  }

  // The window's own keys act at once; any other key ends the program.
  void OnKey(const SDL_Keysym& key) {
    const bool alt = (key.mod & KMOD_ALT) != 0;
    if (key.sym == SDLK_F11 || (alt && (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER))) {
      const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
      SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else if (key.sym == SDLK_F12) {
      Report(shown_ ? SaveScreenshot(program_, shownFrame_, shownPalette_)
                    : SaveReport{"no frame to save yet", ""});
    } else if (key.sym == SDLK_F9) {
      Report(recording_.Recording() ? recording_.Stop() : recording_.Start());
    } else if (key.sym == SDLK_PAUSE) {
      paused_ = !paused_;
      if (!paused_) pacer_ = RetracePacer();
      UpdateTitle();
    } else if (!IsModifier(key.scancode) && watchInput_) {
      ending_ = true;
    }
  }

  // Writes a line of the window's own on standard error, after the program's name.
  void Tell(const std::string& line) const {
    if (!line.empty()) std::fprintf(stderr, "%s: %s\n", program_.c_str(), line.c_str());
  }

  // Tells what a key's saving came to, in the title for a while and on standard error.
  void Report(const SaveReport& report) {
    Tell(report.line);
    if (!report.note.empty()) Note(report.note, SavedNoteTime);
    UpdateTitle();
  }

  // Shows a note after the name in the title for a while.
  void Note(const std::string& text, Clock::duration time) {
    note_ = text;
    noteEnds_ = Clock::now() + time;
    shownTitle_.clear();
    UpdateTitle();
  }

  // The title: the name, "paused" while paused, the recording under way, and the note while it
  // lasts.
  void UpdateTitle() {
    if (!note_.empty() && Clock::now() >= noteEnds_) note_.clear();
    std::string title = title_;
    if (paused_) title += " - paused (Pause resumes)";
    if (recording_.Recording()) title += " - recording " + recording_.Path() + " (F9 stops)";
    if (!note_.empty()) title += " - " + note_;
    if (title == shownTitle_) return;
    SDL_SetWindowTitle(window_, title.c_str());
    shownTitle_ = title;
  }

  std::string program_;
  std::string title_;
  Options options_;
  bool watchInput_;
  KeyRecording recording_;
  bool videoStarted_ = false;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<Presenter> presenter_;
  RetracePacer pacer_;
  FrameBytes shownFrame_{};
  PaletteBytes shownPalette_{};
  bool shown_ = false;
  bool paused_ = false;
  bool ending_ = false;
  std::string note_;
  Clock::time_point noteEnds_;
  std::string shownTitle_;
};

}  // namespace

std::string CheckDisplayServer() {
  if (!RealDrivers().empty()) return {};
  if (!Get("WAYLAND_DISPLAY").empty()) {
    const std::string socket = WaylandSocket();
    return "no display server (WAYLAND_DISPLAY=" + std::string(Get("WAYLAND_DISPLAY")) +
           (socket.empty() ? " needs XDG_RUNTIME_DIR, which is not set"
                           : " names no socket at " + socket) +
           ", and DISPLAY is not set)";
  }
  return "no display server (neither DISPLAY nor WAYLAND_DISPLAY is set)";
}

std::variant<std::unique_ptr<Screen>, WindowFailure> OpenWindowScreen(std::string_view program,
                                                                      std::string_view title,
                                                                      const Options& options,
                                                                      bool watchInput) {
  auto screen = std::make_unique<WindowScreen>(program, title, options, watchInput);
  if (WindowFailure failure = screen->Open(); !failure.reason.empty()) return failure;
  return std::unique_ptr<Screen>(std::move(screen));
}

}  // namespace platform
