#include "platform/options.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/printable.h"

namespace platform {

namespace {

// An unset variable and one set to nothing both come back empty, so callers treat them alike. The
// view points into the environment's own storage and is not a copy.
std::string_view Get(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// One allowed value of a setting and what it chooses.
template <class T>
struct Choice {
  std::string_view text;
  T value;
};

// Sets chosen from the setting name when it holds one of the choices, leaves it when the setting
// is empty; otherwise gives the line telling that the value is not a what (the choices' help).
template <class T, std::size_t N>
std::optional<std::string> Choose(const char* name, const Choice<T> (&choices)[N],
                                  std::string_view what, T& chosen) {
  const std::string_view value = Get(name);
  if (value.empty()) return std::nullopt;
  for (const Choice<T>& choice : choices) {
    if (value == choice.text) {
      chosen = choice.value;
      return std::nullopt;
    }
  }
  return std::string(name) + "=" + Printable(value) + " is not " + std::string(what);
}

// Sets chosen from FACETOR_ENGINE_LEVEL when it names a level this processor has, leaves it when
// the setting is empty; otherwise gives the line telling what it is not.
std::optional<std::string> ChooseLevel(std::optional<fast::EngineLevel>& chosen) {
  const std::string_view value = Get("FACETOR_ENGINE_LEVEL");
  if (value.empty()) return std::nullopt;
  const std::string setting = "FACETOR_ENGINE_LEVEL=" + Printable(value);
  const std::optional<fast::EngineLevel> level = fast::LevelNamed(value);
  if (!level) return setting + " is not an engine level (use " + fast::LevelNames(false) + ")";
  if (!fast::HasLevel(*level))
    return setting + " is not a level this processor has (use " + fast::LevelNames(true) + ")";
  chosen = level;
  return std::nullopt;
}

}  // namespace

std::variant<Options, std::string> ReadOptions() {
  Options options;
  if (auto reason = Choose<Display>("FACETOR_DISPLAY",
                                    {{"headless", Display::Headless},
                                     {"window", Display::Window},
                                     {"terminal", Display::Terminal}},
                                    "a screen (use window, terminal or headless)", options.display))
    return *reason;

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

  if (auto reason = Choose<Aspect>(
          "FACETOR_ASPECT", {{"4:3", Aspect::Monitor}, {"1:1", Aspect::Square}},
          "a picture shape (use 4:3 for a 4:3 monitor or 1:1 for square pixels)", options.aspect))
    return *reason;
  if (auto reason = Choose<Scaling>("FACETOR_SCALE",
                                    {{"sharp", Scaling::Sharp}, {"nearest", Scaling::Nearest}},
                                    "a scaling (use sharp or nearest)", options.scaling))
    return *reason;
  if (auto reason = Choose<Presenting>(
          "FACETOR_WINDOW", {{"surface", Presenting::Surface}, {"renderer", Presenting::Renderer}},
          "a way to draw the window (use surface or renderer)", options.presenting))
    return *reason;
  if (auto reason = Choose<TerminalDrawing>(
          "FACETOR_TERMINAL",
          {{"blocks", TerminalDrawing::Blocks},
           {"chafa", TerminalDrawing::Chafa},
           {"sixel", TerminalDrawing::Sixel},
           {"kitty", TerminalDrawing::Kitty}},
          "a way to draw the terminal (use blocks, chafa, sixel or kitty)", options.terminal))
    return *reason;
  if (auto reason = ChooseLevel(options.engineLevel)) return *reason;
  return options;
}

}  // namespace platform
