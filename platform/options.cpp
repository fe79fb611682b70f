#include "platform/options.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace platform {

namespace {

std::string_view Get(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

std::variant<Options, std::string> ReadOptions() {
  Options options;
  std::string_view display = Get("FACETOR_DISPLAY");
  if (display == "headless") {
    options.display = Display::Headless;
  } else if (display == "window") {
    options.display = Display::Window;
  } else if (display == "terminal") {
    options.display = Display::Terminal;
  } else if (!display.empty()) {
    return "FACETOR_DISPLAY=" + std::string(display) +
           " is not a screen (use window, terminal or headless)";
  }

  std::string frames(Get("FACETOR_FRAMES"));
  if (!frames.empty()) {
    char* end = nullptr;
    errno = 0;
    long count = std::strtol(frames.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || count < 1 || frames[0] < '0' || frames[0] > '9')
      return "FACETOR_FRAMES=" + frames + " is not a frame count (a whole number from 1)";
    options.frames = count;
  }

  options.capture = Get("FACETOR_CAPTURE");
  return options;
}

}  // namespace platform
