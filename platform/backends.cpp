#include "platform/backends.h"

#include "platform/capture/raw_recorder.h"
#include "platform/headless/headless_screen.h"

namespace platform {

std::string CheckScreen(Display display) {
  switch (display) {
    case Display::Window:
      return "FACETOR_DISPLAY=window: this build has no window screen";
    case Display::Terminal:
      return "FACETOR_DISPLAY=terminal: this build has no terminal screen";
    case Display::Best:
    case Display::Headless:
      return {};
  }
  return {};
}

std::variant<std::unique_ptr<Screen>, std::string> OpenBackend(Display display, std::string_view,
                                                                bool watchInput) {
  if (std::string reason = CheckScreen(display); !reason.empty()) return reason;
  return OpenHeadlessScreen(watchInput);
}

std::variant<std::unique_ptr<Recorder>, std::string> OpenRecorder(const std::string& path) {
  if (path.ends_with(".raw")) {
    if (auto recorder = OpenRawRecorder(path)) return recorder;
    return "FACETOR_CAPTURE=" + path + ": cannot write this file";
  }
  return "FACETOR_CAPTURE=" + path + ": the capture must end in .raw";
}

}  // namespace platform
