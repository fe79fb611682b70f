#include "platform/terminal/block_picture.h"

#include <algorithm>
#include <cstdlib>

namespace platform {

namespace {

// The levels of each component in the terminal's 6x6x6 colour cube (colours 16..231).
constexpr int CubeLevels[6] = {0, 95, 135, 175, 215, 255};

int Square(int value) {
  return value * value;
}

// The index of the cube level nearest to an 8-bit component.
int NearestLevel(int component) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    if (std::abs(CubeLevels[i] - component) < std::abs(CubeLevels[best] - component)) best = i;
  }
  return best;
}

// The nearest of the terminal's colours 16..255 to an 8-bit colour.
TerminalColour Nearest256(int red, int green, int blue) {
  const int r = NearestLevel(red), g = NearestLevel(green), b = NearestLevel(blue);
  const int cubeDistance =
      Square(CubeLevels[r] - red) + Square(CubeLevels[g] - green) + Square(CubeLevels[b] - blue);
  // The grey ramp 232..255 runs from 8 to 238 in steps of 10; the nearest grey to a colour is
  // the one nearest to the mean of its components.
  const int mean = (red + green + blue + 1) / 3;
  const int step = std::clamp((mean - 8 + 5) / 10, 0, 23);
  const int grey = 8 + 10 * step;
  const int greyDistance = Square(grey - red) + Square(grey - green) + Square(grey - blue);
  if (greyDistance < cubeDistance) return static_cast<TerminalColour>(232 + step);
  return static_cast<TerminalColour>(16 + 36 * r + 6 * g + b);
}

}  // namespace

std::array<TerminalColour, PaletteEntries> TerminalColours(const PaletteBytes& palette,
                                                           ColourMode mode) {
  std::array<TerminalColour, PaletteEntries> colours;
  for (int i = 0; i < PaletteEntries; ++i) {
    const int red = Widen(palette[i * 3]);
    const int green = Widen(palette[i * 3 + 1]);
    const int blue = Widen(palette[i * 3 + 2]);
    colours[i] = mode == ColourMode::Truecolour
                     ? static_cast<TerminalColour>((red << 16) | (green << 8) | blue)
                     : Nearest256(red, green, blue);
  }
  return colours;
}

BlockPicture::BlockPicture(ColourMode mode, Aspect aspect)
    : TerminalPicture(aspect), mode_(mode), writer_(mode) {}

void BlockPicture::Place(const TerminalSize& size, Aspect aspect) {
  const PictureRect place = FitOnTerminal(size, aspect);
  placed_ = place;
  // Each cell's halves show the frame pixels under their centres.
  sampleColumns_.resize(place.width);
  for (int column = 0; column < place.width; ++column)
    sampleColumns_[column] = (2 * column + 1) * FrameWidth / (2 * place.width);
  const int halves = 2 * place.height;
  sampleRows_.resize(halves);
  for (int half = 0; half < halves; ++half)
    sampleRows_[half] = (2 * half + 1) * FrameHeight / (2 * halves);
  cells_.assign(static_cast<std::size_t>(place.width) * place.height, Cell{});
  writer_.ForgetScreen();
  drawnWhole_ = Now();
}

void BlockPicture::Draw(const FrameBytes& frame, const PaletteBytes& palette, int terminalColumns,
                        std::string& out) {
  if (const Clock::time_point now = Now(); now - drawnWhole_ >= WholeEvery) {
    writer_.ForgetScreen();
    drawnWhole_ = now;
  }
  if (!havePalette_ || palette != palette_) {
    palette_ = palette;
    havePalette_ = true;
    colours_ = TerminalColours(palette, mode_);
  }
  Cell* cell = cells_.data();
  for (int row = 0; row < placed_.height; ++row) {
    const std::uint8_t* upper = frame.data() + sampleRows_[2 * row] * FrameWidth;
    const std::uint8_t* lower = frame.data() + sampleRows_[2 * row + 1] * FrameWidth;
    for (int column : sampleColumns_) {
      *cell++ = Cell{colours_[upper[column]], colours_[lower[column]]};
    }
  }
  writer_.Write(cells_, placed_, terminalColumns, out);
}

}  // namespace platform
