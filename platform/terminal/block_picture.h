// The frame drawn in half blocks: a character cell shows two frame pixels, one above the other,
// straight from the frame's palette indices; only the cells that changed are written.
#pragma once

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "platform/terminal/cell_writer.h"
#include "platform/terminal/terminal_picture.h"

namespace platform {

// The terminal's colours for the palette's entries: in truecolour the entries' own colours, in
// 256 colours the nearest of the 6x6x6 cube and the grey ramp (16..255, which no colour theme
// changes).
std::array<TerminalColour, PaletteEntries> TerminalColours(const PaletteBytes& palette,
                                                           ColourMode mode);

class BlockPicture final : public TerminalPicture {
 public:
  BlockPicture(ColourMode mode, Aspect aspect);

  // Writes the cells that changed since the last text; every few seconds all of them, in case
  // anything else wrote to the terminal meanwhile.
  void Render(const FrameBytes& frame, const PaletteBytes& palette, const TerminalSize& size,
              std::string& out) override;
  void ForgetScreen() override { haveSize_ = false; }

 private:
  using Clock = std::chrono::steady_clock;

  // Picks the frame pixels each cell shows, for a picture of this many cells.
  void Sample(const PictureRect& place);

  ColourMode mode_;
  Aspect aspect_;
  CellWriter writer_;
  TerminalSize size_;
  bool haveSize_ = false;
  PictureRect placed_;
  Clock::time_point drawnWhole_;
  std::vector<int> sampleColumns_;  // the frame column of each cell column
  std::vector<int> sampleRows_;     // the frame rows of each cell's upper and lower half
  PaletteBytes palette_{};
  bool havePalette_ = false;
  std::array<TerminalColour, PaletteEntries> colours_{};
  std::vector<Cell> cells_;
};

}  // namespace platform
