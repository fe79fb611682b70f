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

 private:
  // Writes the cells that changed since the last text; every few seconds all of them, in case
  // anything else wrote to the terminal meanwhile.
  void Draw(const FrameBytes& frame, const PaletteBytes& palette, int terminalColumns,
            std::string& out) override;

  // Picks the frame pixels each cell shows, for the picture fitted in the terminal's cells.
  void Place(const TerminalSize& size, Aspect aspect) override;

  ColourMode mode_;
  CellWriter writer_;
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
