// The half-block picture's text: each character cell shows two frame pixels, the upper one in
// the upper-half block's colour and the lower one behind it. Only the cells that changed since
// the last text are written, with the shortest cursor moves and colour changes that reach them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/fit.h"

namespace platform {

enum class ColourMode { Indexed256, Truecolour };

// A colour as the terminal takes it: an index of its 256 colours, or 0xRRGGBB in truecolour.
using TerminalColour = std::uint32_t;

// One character cell: the colours of its upper and lower half.
struct Cell {
  TerminalColour upper = 0;
  TerminalColour lower = 0;

  bool operator==(const Cell&) const = default;
};

class CellWriter {
 public:
  explicit CellWriter(ColourMode mode) : mode_(mode) {}

  // Appends to out the text that turns the cells last written into next: cells row-major,
  // place.width a row, at place on a terminal terminalColumns wide. Appends nothing when nothing
  // changed. A new place, or a writer that forgot the screen, writes every cell.
  void Write(const std::vector<Cell>& next, const PictureRect& place, int terminalColumns,
             std::string& out);

  // Assumes nothing from now on of what the screen shows, where its cursor stands or which
  // colours are set: the next Write draws every cell.
  void ForgetScreen();

 private:
  // What the terminal is known to have now; -1 for a cursor or colour it is not known to have.
  struct State {
    int row = -1;
    int column = -1;
    std::int64_t foreground = -1;
    std::int64_t background = -1;
  };

  // Appends the shortest way to draw cell with the cursor on it, and updates state.
  void AppendCell(const Cell& cell, int terminalColumn, int terminalColumns, State& state,
                  std::string& out) const;
  // Appends the shortest cursor move from the state's cursor to row and column.
  static void AppendMove(int row, int column, State& state, std::string& out);
  // Appends the colour change to these colours (-1 to keep one as it is), in one sequence.
  void AppendColours(std::int64_t foreground, std::int64_t background, State& state,
                     std::string& out) const;

  ColourMode mode_;
  State state_;
  std::vector<Cell> shown_;
  std::optional<PictureRect> shownPlace_;  // where shown_ stands; none when the screen is unknown
};

}  // namespace platform
