// Options: the environment settings that choose the screen, the frame count and the capture.
#pragma once

#include <optional>
#include <string>
#include <variant>

namespace platform {

enum class Display { Best, Headless, Window, Terminal };

struct Options {
  Display display = Display::Best;
  std::optional<long> frames;  // FACETOR_FRAMES: the key test is true from this call on
  std::string capture;         // FACETOR_CAPTURE: a .raw, .gif or numbered .png path
};

// Reads the options from the environment; gives the one-line reason when a setting is bad.
std::variant<Options, std::string> ReadOptions();

}  // namespace platform
