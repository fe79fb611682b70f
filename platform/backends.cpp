/*
 * Chooses the screen and the capture recorder for a run from its settings, and turns each refusal
 * into a message that starts with the setting at fault. A display asked for by name is either
 * opened or refused, with no fallback. Only Display::Best moves on, from window to terminal to a
 * screen that shows nothing, collecting the reason for each step that failed. Results travel as
 * variants holding either the opened object or the text of the cause.
 */
#include "platform/backends.h"

#include <cstdio>

#include "platform/capture/gif_recorder.h"
#include "platform/capture/png_recorder.h"
#include "platform/capture/raw_recorder.h"
#include "platform/headless/headless_screen.h"
#include "platform/printable.h"
#include "platform/terminal/terminal_screen.h"
#include "platform/terminal/unshown_screen.h"
#include "platform/window/window_screen.h"

namespace platform {

// Probes only the display named. Best and Headless pass unprobed, since Best does its own probing
// in OpenBackend, where a refusal leads to the next choice instead of an error.
std::string CheckScreen(Display display) {
  switch (display) {
    case Display::Window:
      if (std::string reason = CheckDisplayServer(); !reason.empty())
        return "FACETOR_DISPLAY=window: " + reason;
      return {};
    case Display::Terminal:
      if (std::string reason = CheckTerminal(); !reason.empty())
        return "FACETOR_DISPLAY=terminal: " + reason;
      return {};
    case Display::Best:
    case Display::Headless:
      return {};
  }
  // Reached only by a value that is none of the enumerators; it counts as no objection.
  return {};
}

std::variant<std::unique_ptr<Screen>, std::string> OpenBackend(const Options& options,
                                                               std::string_view program,
                                                               std::string_view title,
                                                               bool watchInput) {
  if (std::string reason = CheckScreen(options.display); !reason.empty()) return reason;
  switch (options.display) {
    case Display::Window: {
      auto screen = OpenWindowScreen(program, title, options, watchInput);
      if (auto* failure = std::get_if<WindowFailure>(&screen))
        return "FACETOR_DISPLAY=window: " + failure->reason;
      // The unique_ptr cannot be copied, so it is moved out of a variant whose other alternative
      // is WindowFailure, not a string.
      return std::move(std::get<std::unique_ptr<Screen>>(screen));
    }
    case Display::Terminal: {
      auto screen = OpenTerminalScreen(watchInput, options.aspect, options.terminal);
      if (auto* reason = std::get_if<std::string>(&screen))
        return "FACETOR_DISPLAY=terminal: " + *reason;
      return screen;
    }
    case Display::Headless:
      return OpenHeadlessScreen(watchInput);
    case Display::Best:
      break;
  }
  // The best screen there is: a window where a display server takes one, else the terminal the
  // program runs in, else none, which the run says, as it was not asked for. A display server
  // that never answered is told of before the terminal shows, as the user waited for it.
  std::string noWindow = CheckDisplayServer();
  // Stays false when the check above already refused, so the early message is printed only after
  // an attempt to open a window.
  bool unanswered = false;
  if (noWindow.empty()) {
    auto screen = OpenWindowScreen(program, title, options, watchInput);
    if (auto* opened = std::get_if<std::unique_ptr<Screen>>(&screen)) return std::move(*opened);
    // noWindow was empty to get here; filling it gives the closing message a reason for the window
    // in either case.
    noWindow = std::get<WindowFailure>(screen).reason;
    unanswered = std::get<WindowFailure>(screen).unanswered;
  }
  std::string noTerminal = CheckTerminal();
  if (noTerminal.empty()) {
    // Said on the main screen, before the terminal screen takes the alternate one.
    if (unanswered)
      std::fprintf(stderr, "%.*s: no window: %s\n", static_cast<int>(program.size()),
                   program.data(), noWindow.c_str());
    auto screen = OpenTerminalScreen(watchInput, options.aspect, options.terminal);
    if (std::holds_alternative<std::unique_ptr<Screen>>(screen)) return screen;
    noTerminal = std::get<std::string>(screen);
  }
  return OpenUnshownScreen(watchInput, std::string(program),
                           "nothing is shown: " + noWindow + ", and " + noTerminal +
                               "; for a picture, run it with a display or in a terminal that "
                               "draws");
}

std::variant<std::unique_ptr<Recorder>, std::string> OpenRecorder(const std::string& path) {
  const std::string setting = "FACETOR_CAPTURE=" + Printable(path) + ": ";
  std::variant<std::unique_ptr<Recorder>, std::string> recorder;
  if (path.ends_with(".raw")) {
    recorder = OpenRawRecorder(path);
  } else if (path.ends_with(".gif")) {
    recorder = OpenGifRecorder(path);
  } else if (path.ends_with(".png")) {
    // Returned apart from the others because its reason may concern the name pattern, as with
    // "shot.png", which has no %d; "cannot write this file" would mislead there.
    recorder = OpenPngRecorder(path);
    if (auto* reason = std::get_if<std::string>(&recorder)) return setting + *reason;
    return recorder;
  } else {
    // The endings are compared case by case, so "clip.GIF" is refused here, before a file is
    // opened.
    return setting + "the capture must end in .raw, .gif or .png";
  }
  if (auto* cause = std::get_if<std::string>(&recorder))
    return setting + "cannot write this file: " + *cause;
  return recorder;
}

}  // namespace platform
