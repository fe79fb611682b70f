// The backends of the web build: the page's canvas is the one screen, and nothing is recorded
// (the page reads its frames through its test hook instead).
#include "platform/backends.h"
#include "platform/printable.h"

#include "platform/web/canvas_screen.h"

namespace platform {

std::string CheckScreen(Display display) {
  switch (display) {
    case Display::Terminal:
      return "FACETOR_DISPLAY=terminal: the web page has no terminal screen";
    case Display::Headless:
      return "FACETOR_DISPLAY=headless: the web page has no headless screen";
    case Display::Best:
    case Display::Window:
      return {};
  }
  return {};
}

std::variant<std::unique_ptr<Screen>, std::string> OpenBackend(const Options& options,
                                                               std::string_view, std::string_view,
                                                               bool) {
  if (std::string reason = CheckScreen(options.display); !reason.empty()) return reason;
  return OpenCanvasScreen();
}

std::variant<std::unique_ptr<Recorder>, std::string> OpenRecorder(const std::string& path) {
  return "FACETOR_CAPTURE=" + Printable(path) + ": the web page records no captures";
}

}  // namespace platform
