#include "platform/options.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/printable.h"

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
    return "FACETOR_DISPLAY=" + Printable(display) +
           " is not a screen (use window, terminal or headless)";
  }

  std::string frames(Get("FACETOR_FRAMES"));
  if (!frames.empty()) {
    char* end = nullptr;
    errno = 0;
    long count = std::strtol(frames.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || count < 1 || frames[0] < '0' || frames[0] > '9')
      return "FACETOR_FRAMES=" + Printable(frames) +
             " is not a frame count (a whole number from 1)";
    options.frames = count;
  }

  options.capture = Get("FACETOR_CAPTURE");

  std::string_view aspect = Get("FACETOR_ASPECT");
  if (aspect == "1:1") {
    options.aspect = Aspect::Square;
  } else if (!aspect.empty() && aspect != "4:3") {
    return "FACETOR_ASPECT=" + Printable(aspect) +
           " is not a picture shape (use 4:3 for a 4:3 monitor or 1:1 for square pixels)";
  }

  std::string_view scaling = Get("FACETOR_SCALE");
  if (scaling == "nearest") {
    options.scaling = Scaling::Nearest;
  } else if (!scaling.empty() && scaling != "sharp") {
    return "FACETOR_SCALE=" + Printable(scaling) + " is not a scaling (use sharp or nearest)";
  }

  std::string_view presenting = Get("FACETOR_WINDOW");
  if (presenting == "surface") {
    options.presenting = Presenting::Surface;
  } else if (presenting == "renderer") {
    options.presenting = Presenting::Renderer;
  } else if (!presenting.empty()) {
    return "FACETOR_WINDOW=" + Printable(presenting) +
           " is not a way to draw the window (use surface or renderer)";
  }

  std::string_view terminal = Get("FACETOR_TERMINAL");
  if (terminal == "chafa") {
    options.terminal = TerminalDrawing::Chafa;
  } else if (!terminal.empty() && terminal != "blocks") {
    return "FACETOR_TERMINAL=" + Printable(terminal) +
           " is not a way to draw the terminal (use blocks or chafa)";
  }
  return options;
}

}  // namespace platform
