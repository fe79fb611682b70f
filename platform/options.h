// Options: the environment settings that choose the screen, the frame count, the capture, how
// the picture is shaped and drawn, and the engine's level.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "fast/level.h"
#include "platform/fit.h"

namespace platform {

enum class Display { Best, Headless, Window, Terminal };

// How the window makes its picture bigger than the frame.
enum class Scaling {
  Sharp,    // by the largest whole factor that fits, then smoothly to the final size
  Nearest,  // every screen pixel takes the frame pixel it falls on
};

// How the window puts its picture on the screen.
enum class Presenting {
  Best,      // SDL's accelerated renderer on a hardware GL, else the surface
  Surface,   // our own colouring and scaling into the window's shared-memory surface
  Renderer,  // SDL's accelerated renderer with a 320x200 texture
};

// How the terminal draws its picture.
enum class TerminalDrawing {
  Best,    // the best the terminal shows: kitty graphics, else sixels, else half blocks
  Blocks,  // half blocks of our own, only the cells that changed
  Chafa,   // chafa's finer symbols, the whole picture each frame
  Sixel,   // sixel images of the exact frame
  Kitty,   // kitty graphics images of the exact frame
};

struct Options {
  Display display = Display::Best;
  std::optional<long> frames;        // FACETOR_FRAMES: the key test is true from this call on
  std::string capture;               // FACETOR_CAPTURE: a .raw, .gif or numbered .png path
  Aspect aspect = Aspect::Monitor;   // FACETOR_ASPECT
  Scaling scaling = Scaling::Sharp;  // FACETOR_SCALE
  Presenting presenting = Presenting::Best;          // FACETOR_WINDOW
  TerminalDrawing terminal = TerminalDrawing::Best;  // FACETOR_TERMINAL
  std::optional<fast::EngineLevel> engineLevel;      // FACETOR_ENGINE_LEVEL: else the widest
};

// Reads the options from the environment; gives the one-line reason when a setting is bad.
std::variant<Options, std::string> ReadOptions();

}  // namespace platform
