// The backends of a build with the headless screen and the raw capture alone (FACETOR_SCREENS=OFF),
// for a target without SDL2, chafa, giflib or libpng: the other screens and captures say they are
// not in this build.
#include "platform/backends.h"

#include "platform/capture/raw_recorder.h"
#include "platform/headless/headless_screen.h"
#include "platform/printable.h"

namespace platform {

std::string CheckScreen(Display display) {
  switch (display) {
    case Display::Window:
      return "FACETOR_DISPLAY=window: this build has no window screen (only headless)";
    case Display::Terminal:
      return "FACETOR_DISPLAY=terminal: this build has no terminal screen (only headless)";
    case Display::Best:
    case Display::Headless:
      return {};
  }
  return {};
}

std::variant<std::unique_ptr<Screen>, std::string> OpenBackend(const Options& options,
                                                               std::string_view, std::string_view,
                                                               bool watchInput) {
  if (std::string reason = CheckScreen(options.display); !reason.empty()) return reason;
  return OpenHeadlessScreen(watchInput);
}

std::variant<std::unique_ptr<Recorder>, std::string> OpenRecorder(const std::string& path) {
  const std::string setting = "FACETOR_CAPTURE=" + Printable(path) + ": ";
  if (!path.ends_with(".raw")) return setting + "this build records only .raw captures";
  auto recorder = OpenRawRecorder(path);
  if (auto* cause = std::get_if<std::string>(&recorder))
    return setting + "cannot write this file: " + *cause;
  return recorder;
}

}  // namespace platform
