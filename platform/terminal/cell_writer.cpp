#include "platform/terminal/cell_writer.h"

#include <array>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/terminal/escapes.h"

namespace platform {

namespace {

// Unchanged cells the cursor may write over on its way, when that is shorter than a move.
constexpr int MaxGap = 8;

// The ways to draw a cell: the upper-half block in front of the lower colour, the lower-half
// block in front of the upper one, and for a cell of one colour a space. Not the full block: many
// fonts leave a seam round it, through which whatever background is set would show.
struct Glyph {
  std::string_view text;
  bool upperInFront;  // the foreground colour is the upper half's
  bool needsForeground;
  bool needsBackground;
};
constexpr Glyph UpperHalf{"\xe2\x96\x80", true, true, true};
constexpr Glyph LowerHalf{"\xe2\x96\x84", false, true, true};
constexpr Glyph Space{" ", true, false, true};

int Digits(std::uint32_t value) {
  int count = 1;
  while (value >= 10) {
    value /= 10;
    ++count;
  }
  return count;
}

// Appends a control sequence with one count, left out where it is the default of 1.
void AppendCsi(std::string& out, int count, char final) {
  out += "\x1b[";
  if (count != 1) AppendNumber(out, static_cast<std::uint32_t>(count));
  out.push_back(final);
}

// What drawing a cell with one glyph takes: the colours to set (-1: none) and the bytes.
struct Choice {
  const Glyph* glyph = nullptr;
  std::int64_t foreground = -1;
  std::int64_t background = -1;
  int bytes = 0;
};

}  // namespace

void CellWriter::ForgetScreen() {
  shownPlace_.reset();
  state_ = State{};
}

void CellWriter::AppendColours(std::int64_t foreground, std::int64_t background, State& state,
                               std::string& out) const {
  if (foreground < 0 && background < 0) return;
  out += "\x1b[";
  for (const auto& [colour, code] : {std::pair{foreground, '3'}, std::pair{background, '4'}}) {
    if (colour < 0) continue;
    if (out.back() != '[') out.push_back(';');
    out.push_back(code);
    const auto value = static_cast<std::uint32_t>(colour);
    if (mode_ == ColourMode::Indexed256) {
      out += "8;5;";
      AppendNumber(out, value);
    } else {
      out += "8;2;";
      AppendNumber(out, value >> 16);
      out.push_back(';');
      AppendNumber(out, (value >> 8) & 0xff);
      out.push_back(';');
      AppendNumber(out, value & 0xff);
    }
  }
  out.push_back('m');
  if (foreground >= 0) state.foreground = foreground;
  if (background >= 0) state.background = background;
}

namespace {

// The bytes of "38;5;N" or "38;2;R;G;B" for this colour.
int ColourBytes(std::uint32_t colour, ColourMode mode) {
  if (mode == ColourMode::Indexed256) return 5 + Digits(colour);
  return 7 + Digits(colour >> 16) + Digits((colour >> 8) & 0xff) + Digits(colour & 0xff);
}

// The cheapest glyph for cell from what the terminal has set now.
template <typename State>
Choice Choose(const Cell& cell, const State& state, ColourMode mode) {
  const Glyph* glyphs[3] = {&UpperHalf, &LowerHalf, &Space};
  const int count = cell.upper == cell.lower ? 3 : 2;
  Choice best;
  for (int i = 0; i < count; ++i) {
    const Glyph& glyph = *glyphs[i];
    const TerminalColour front = glyph.upperInFront ? cell.upper : cell.lower;
    const TerminalColour back = glyph.upperInFront ? cell.lower : cell.upper;
    Choice choice{&glyph};
    if (glyph.needsForeground && state.foreground != front) choice.foreground = front;
    if (glyph.needsBackground && state.background != back) choice.background = back;
    choice.bytes = static_cast<int>(glyph.text.size());
    if (choice.foreground >= 0 || choice.background >= 0) {
      choice.bytes += 3;  // ESC [ ... m
      if (choice.foreground >= 0) choice.bytes += ColourBytes(front, mode);
      if (choice.background >= 0) choice.bytes += ColourBytes(back, mode);
      if (choice.foreground >= 0 && choice.background >= 0) choice.bytes += 1;
    }
    if (best.glyph == nullptr || choice.bytes < best.bytes) best = choice;
  }
  return best;
}

}  // namespace

void CellWriter::AppendCell(const Cell& cell, int terminalColumn, int terminalColumns, State& state,
                            std::string& out) const {
  const Choice choice = Choose(cell, state, mode_);
  AppendColours(choice.foreground, choice.background, state, out);
  out += choice.glyph->text;
  // In the last column the cursor stays put and waits to wrap: where it stands is not
  // worth knowing.
  if (terminalColumn + 1 >= terminalColumns) {
    state.row = -1;
    state.column = -1;
  } else {
    state.column = terminalColumn + 1;
  }
}

void CellWriter::AppendMove(int row, int column, State& state, std::string& out) {
  enum class Horizontal { None, Relative, Return, Absolute };
  const auto csiBytes = [](int count) { return 3 + (count == 1 ? 0 : Digits(count)); };
  // The absolute move; the column is left out where it is the first.
  int best = 3 + Digits(row + 1) + (column > 0 ? 1 + Digits(column + 1) : 0);
  bool absolute = true;
  Horizontal horizontal = Horizontal::None;
  if (state.row >= 0 && state.column >= 0) {
    const int vertical = row == state.row ? 0 : csiBytes(std::abs(row - state.row));
    const std::pair<Horizontal, int> ways[] = {
        {Horizontal::None, column == state.column ? 0 : 1000},
        {Horizontal::Relative, csiBytes(std::abs(column - state.column))},
        {Horizontal::Return, column == 0 ? 1 : 1000},
        {Horizontal::Absolute, csiBytes(column + 1)}};
    for (const auto& [way, bytes] : ways) {
      if (vertical + bytes < best) {
        best = vertical + bytes;
        absolute = false;
        horizontal = way;
      }
    }
  }
  if (absolute) {
    AppendCursorTo(out, row, column);
  } else {
    if (row > state.row) AppendCsi(out, row - state.row, 'B');
    if (row < state.row) AppendCsi(out, state.row - row, 'A');
    switch (horizontal) {
      case Horizontal::None:
        break;
      case Horizontal::Relative:
        if (column > state.column) AppendCsi(out, column - state.column, 'C');
        if (column < state.column) AppendCsi(out, state.column - column, 'D');
        break;
      case Horizontal::Return:
        out.push_back('\r');
        break;
      case Horizontal::Absolute:
        AppendCsi(out, column + 1, 'G');
        break;
    }
  }
  state.row = row;
  state.column = column;
}

void CellWriter::Write(const std::vector<Cell>& next, const PictureRect& place, int terminalColumns,
                       std::string& out) {
  const bool all = shownPlace_ != place;
  std::string move;
  for (int row = 0; row < place.height; ++row) {
    const Cell* cells = next.data() + static_cast<std::size_t>(row) * place.width;
    const int terminalRow = place.y + row;
    for (int column = 0; column < place.width; ++column) {
      const std::size_t index = static_cast<std::size_t>(row) * place.width + column;
      if (!all && shown_[index] == next[index]) continue;
      const int terminalColumn = place.x + column;
      if (state_.row != terminalRow || state_.column != terminalColumn) {
        const int gap = terminalColumn - state_.column;
        bool overwrite = false;
        if (state_.row == terminalRow && state_.column >= place.x && gap > 0 && gap <= MaxGap) {
          // Writing the unchanged cells again may cost less than a move over them.
          State passing = state_;
          int bytes = 0;
          for (int c = state_.column - place.x; c <= column; ++c) {
            const Choice choice = Choose(cells[c], passing, mode_);
            bytes += choice.bytes;
            if (choice.foreground >= 0) passing.foreground = choice.foreground;
            if (choice.background >= 0) passing.background = choice.background;
          }
          move.clear();
          State moved = state_;
          AppendMove(terminalRow, terminalColumn, moved, move);
          overwrite =
              bytes <= static_cast<int>(move.size()) + Choose(cells[column], moved, mode_).bytes;
        }
        if (overwrite) {
          for (int c = state_.column - place.x; c < column; ++c)
            AppendCell(cells[c], place.x + c, terminalColumns, state_, out);
        } else {
          AppendMove(terminalRow, terminalColumn, state_, out);
        }
      }
      AppendCell(cells[column], terminalColumn, terminalColumns, state_, out);
    }
  }
  shown_ = next;
  shownPlace_ = place;
}

}  // namespace platform
