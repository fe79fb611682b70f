// The half-block picture's text, played on a small model of a terminal: each text must leave
// exactly the new cells on the screen and write no cell that did not change, except the few
// unchanged ones it passes over rather than moving the cursor round them.
#include "platform/terminal/cell_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/block_picture.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// A terminal that knows the cursor moves, colours, erase and the three glyphs the writer uses.
// Anything else it meets, or a cell written while it does not know where the cursor is, fails
// the test.
class ModelTerminal {
 public:
  ModelTerminal(int columns, int rows)
      : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns) * rows) {}

  // Plays text; gives the cells it wrote, as (row, column).
  std::set<std::pair<int, int>> Play(const std::string& text) {
    std::set<std::pair<int, int>> written;
    for (std::size_t i = 0; i < text.size();) {
      if (text[i] == '\x1b') {
        EXPECT_EQ(text.at(i + 1), '[') << "at " << i;
        std::size_t end = i + 2;
        while (end < text.size() && !(text[end] >= '@' && text[end] <= '~')) ++end;
        Control(text.substr(i + 2, end - i - 2), text.at(end));
        i = end + 1;
      } else if (text[i] == '\r') {
        EXPECT_GE(row_, 0) << "a return from an unknown place";
        column_ = 0;
        ++i;
      } else {
        const std::string glyphs[] = {"\xe2\x96\x80", "\xe2\x96\x84", " "};
        int glyph = 0;
        while (glyph < 3 && text.compare(i, glyphs[glyph].size(), glyphs[glyph]) != 0) ++glyph;
        if (glyph == 3) {
          ADD_FAILURE() << "unknown byte " << int(text[i]) << " at " << i;
          return written;
        }
        i += glyphs[glyph].size();
        Put(glyph, written);
      }
    }
    return written;
  }

  // The cells of the picture at place, as the screen shows them.
  std::vector<Cell> Picture(const PictureRect& place) const {
    std::vector<Cell> picture;
    for (int row = 0; row < place.height; ++row) {
      for (int column = 0; column < place.width; ++column)
        picture.push_back(cells_[(place.y + row) * columns_ + place.x + column]);
    }
    return picture;
  }

 private:
  // One control sequence: its parameters and its final byte.
  void Control(const std::string& parameters, char final) {
    if (parameters == "?2026" && (final == 'h' || final == 'l')) return;
    std::vector<long> numbers;
    for (std::size_t at = 0; at <= parameters.size();) {
      std::size_t end = parameters.find(';', at);
      if (end == std::string::npos) end = parameters.size();
      numbers.push_back(end == at ? -1 : std::stol(parameters.substr(at, end - at)));
      at = end + 1;
    }
    const long count = numbers[0] < 0 ? 1 : numbers[0];
    switch (final) {
      case 'H':
        row_ = static_cast<int>(count) - 1;
        column_ = numbers.size() > 1 && numbers[1] >= 0 ? static_cast<int>(numbers[1]) - 1 : 0;
        break;
      case 'A':
      case 'B':
      case 'C':
      case 'D':
        EXPECT_GE(row_, 0) << "a relative move from an unknown place";
        row_ += final == 'A' ? -count : final == 'B' ? count : 0;
        column_ += final == 'D' ? -count : final == 'C' ? count : 0;
        break;
      case 'G':
        EXPECT_GE(row_, 0) << "a column move in an unknown row";
        column_ = static_cast<int>(count) - 1;
        break;
      case 'J':
        for (Cell& cell : cells_) cell = Cell{0xffffffff, 0xffffffff};
        break;
      case 'm':
        for (std::size_t i = 0; i < numbers.size(); ++i) {
          if (numbers[i] <= 0) {
            foreground_ = background_ = -1;
            continue;
          }
          ASSERT_TRUE(numbers[i] == 38 || numbers[i] == 48) << parameters;
          std::int64_t& colour = numbers[i] == 38 ? foreground_ : background_;
          if (numbers.at(i + 1) == 5) {
            colour = numbers.at(i + 2);
            i += 2;
          } else {
            ASSERT_EQ(numbers.at(i + 1), 2) << parameters;
            colour = (numbers.at(i + 2) << 16) | (numbers.at(i + 3) << 8) | numbers.at(i + 4);
            i += 4;
          }
        }
        break;
      default:
        ADD_FAILURE() << "unknown control sequence " << parameters << final;
    }
  }

  // One glyph at the cursor: upper half, lower half or space.
  void Put(int glyph, std::set<std::pair<int, int>>& written) {
    ASSERT_TRUE(row_ >= 0 && row_ < rows_ && column_ >= 0 && column_ < columns_)
        << "a cell written at " << row_ << ", " << column_;
    ASSERT_FALSE(glyph != 2 && foreground_ < 0) << "no foreground set";
    ASSERT_FALSE(background_ < 0) << "no background set";
    const auto front = static_cast<TerminalColour>(foreground_);
    const auto back = static_cast<TerminalColour>(background_);
    const Cell shapes[] = {{front, back}, {back, front}, {back, back}};
    cells_[row_ * columns_ + column_] = shapes[glyph];
    written.insert({row_, column_});
    // In the last column the cursor waits to wrap: the writer may not count on it.
    if (++column_ == columns_) row_ = column_ = -1;
  }

  int columns_;
  int rows_;
  std::vector<Cell> cells_;
  int row_ = -1;
  int column_ = -1;
  std::int64_t foreground_ = -1;
  std::int64_t background_ = -1;
};

// A picture of cells from rows of letters: each letter a cell of one colour, or with '/'
// between two letters a cell of two (upper/lower).
std::vector<Cell> Cells(const std::vector<std::string>& rows) {
  std::vector<Cell> cells;
  for (const std::string& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      const TerminalColour upper = 16 + row[i] - 'a';
      TerminalColour lower = upper;
      if (i + 2 < row.size() && row[i + 1] == '/') {
        lower = 16 + row[i + 2] - 'a';
        i += 2;
      }
      cells.push_back(Cell{upper, lower});
    }
  }
  return cells;
}

TEST(CellWriterTest, WritesTheCellsThatChangedAndFewMore) {
  struct Case {
    const char* what;
    std::vector<std::string> before;
    std::vector<std::string> after;
    std::set<std::pair<int, int>> written;  // picture row and column
  };
  const std::vector<std::string> start = {"aaaaaa", "abcdef", "ffffff"};
  const Case cases[] = {
      {"nothing changed", start, start, {}},
      {"one cell", start, {"aaaaaa", "abxdef", "ffffff"}, {{1, 2}}},
      {"one half of a cell", start, {"aaaaaa", "abcdef/x", "ffffff"}, {{1, 5}}},
      {"a cell in each row", start, {"aaxaaa", "abcdex", "xfffff"}, {{0, 2}, {1, 5}, {2, 0}}},
      {"two cells with one of their colour between: passed over",
       {"aaxaaa", "abcdef", "ffffff"},
       {"axxxaa", "abcdef", "ffffff"},
       {{0, 1}, {0, 2}, {0, 3}}},
      {"two cells with another colour between: a move",
       start,
       {"axaxaa", "abcdef", "ffffff"},
       {{0, 1}, {0, 3}}},
      {"two cells far apart: a move", start, {"xaaaax", "abcdef", "ffffff"}, {{0, 0}, {0, 5}}},
      {"the whole picture",
       start,
       {"bbbbbb", "bcdefg", "gggggg"},
       {{0, 0},
        {0, 1},
        {0, 2},
        {0, 3},
        {0, 4},
        {0, 5},
        {1, 0},
        {1, 1},
        {1, 2},
        {1, 3},
        {1, 4},
        {1, 5},
        {2, 0},
        {2, 1},
        {2, 2},
        {2, 3},
        {2, 4},
        {2, 5}}},
  };
  const PictureRect place{3, 2, 6, 3};
  for (const ColourMode mode : {ColourMode::Indexed256, ColourMode::Truecolour}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      CellWriter writer(mode);
      ModelTerminal terminal(12, 6);
      std::string text;
      writer.Write(Cells(c.before), place, 12, text);
      terminal.Play(text);
      text.clear();
      writer.Write(Cells(c.after), place, 12, text);
      std::set<std::pair<int, int>> written;
      for (const auto& [row, column] : terminal.Play(text))
        written.insert({row - place.y, column - place.x});
      EXPECT_EQ(written, c.written);
      EXPECT_EQ(terminal.Picture(place), Cells(c.after));
      if (c.written.empty()) {
        EXPECT_EQ(text, "");
      }
    }
  }
}

TEST(CellWriterTest, ANewPlaceOrAForgottenScreenWritesEveryCell) {
  const std::vector<Cell> cells = Cells({"abc", "def"});
  for (bool forget : {false, true}) {
    SCOPED_TRACE(forget ? "forgotten" : "moved");
    CellWriter writer(ColourMode::Indexed256);
    ModelTerminal terminal(10, 5);
    std::string text;
    writer.Write(cells, {0, 0, 3, 2}, 10, text);
    terminal.Play(text);
    text.clear();
    if (forget) writer.ForgetScreen();
    const PictureRect place = forget ? PictureRect{0, 0, 3, 2} : PictureRect{4, 2, 3, 2};
    writer.Write(cells, place, 10, text);
    EXPECT_EQ(terminal.Play(text).size(), 6u);
    EXPECT_EQ(terminal.Picture(place), cells);
  }
}

// Random pictures, changing a few cells or many, at the terminal's edges too (where the cursor
// waits to wrap): the screen always ends up showing exactly the new picture.
TEST(CellWriterTest, RandomChangesLeaveExactlyTheNewPicture) {
  std::mt19937 random(12);
  for (const ColourMode mode : {ColourMode::Indexed256, ColourMode::Truecolour}) {
    for (int run = 0; run < 40; ++run) {
      const int columns = 1 + static_cast<int>(random() % 12);
      const int rows = 1 + static_cast<int>(random() % 5);
      const PictureRect place{static_cast<int>(random() % 3), static_cast<int>(random() % 2),
                              columns, rows};
      const int terminalColumns = place.x + columns + static_cast<int>(random() % 2);
      CellWriter writer(mode);
      ModelTerminal terminal(terminalColumns, place.y + rows);
      std::vector<Cell> cells(static_cast<std::size_t>(columns) * rows);
      const auto colour = [&] {
        const TerminalColour c = random() % 4;
        return mode == ColourMode::Truecolour ? c * 0x405060 : 16 + c;
      };
      for (int frame = 0; frame < 20; ++frame) {
        const int changes = static_cast<int>(random() % (cells.size() + 1));
        for (int i = 0; i < changes; ++i) cells[random() % cells.size()] = Cell{colour(), colour()};
        std::string text;
        writer.Write(cells, place, terminalColumns, text);
        terminal.Play(text);
        ASSERT_EQ(terminal.Picture(place), cells) << "run " << run << ", frame " << frame;
      }
    }
  }
}

// The half-block picture on a 40x12 terminal of cells of 1:2: 32x12 cells, each half showing the
// frame pixel under its centre.
TEST(CellWriterTest, APictureIsDrawnWholeOnANewSizeEveryFewSecondsAndAfterAStop) {
  PaletteBytes palette{};
  for (int i = 0; i < PaletteEntries; ++i) {
    palette[i * 3] = static_cast<std::uint8_t>(i % 64);
    palette[i * 3 + 1] = static_cast<std::uint8_t>(i / 64 * 21);
  }
  FrameBytes frame{};
  for (int i = 0; i < FrameSize; ++i) frame[i] = static_cast<std::uint8_t>(i / 7 % 256);
  const TerminalSize size{40, 12, 0.5};
  const PictureRect place = FitOnTerminal(size, Aspect::Monitor);
  const std::size_t cells = static_cast<std::size_t>(place.width) * place.height;
  BlockPicture picture(ColourMode::Indexed256, Aspect::Monitor);
  ModelTerminal terminal(40, 12);
  const auto play = [&](const TerminalSize& on, std::chrono::seconds at = 0s) {
    std::string text;
    picture.Render(frame, palette, on, TerminalPicture::Clock::time_point{} + at, text);
    return std::pair{text.starts_with(EraseSequence), terminal.Play(text).size()};
  };
  EXPECT_EQ(play(size), std::pair(true, cells));
  EXPECT_EQ(play(size), std::pair(false, std::size_t{0}));
  // The pixel under the centre of the first cell's upper half: that cell alone.
  frame[FrameHeight / (4 * place.height) * FrameWidth + FrameWidth / (2 * place.width)] += 128;
  EXPECT_EQ(play(size), std::pair(false, std::size_t{1}));
  // Every few seconds all of it, in case something else wrote on the terminal.
  EXPECT_EQ(play(size, 3s), std::pair(false, cells));
  picture.ForgetScreen();  // as after a stop and continue
  EXPECT_EQ(play(size), std::pair(true, cells));
  const TerminalSize narrower{30, 12, 0.5};
  const PictureRect smaller = FitOnTerminal(narrower, Aspect::Monitor);
  EXPECT_EQ(play(narrower),
            std::pair(true, static_cast<std::size_t>(smaller.width) * smaller.height));
}

TEST(CellWriterTest, PaletteEntriesBecomeTheNearestOfTheTerminalsColours) {
  struct Case {
    std::uint8_t red, green, blue;  // 6-bit
    TerminalColour indexed, truecolour;
  };
  const Case cases[] = {
      {0, 0, 0, 16, 0x000000},
      {63, 63, 63, 231, 0xffffff},
      {63, 0, 0, 196, 0xff0000},
      {0, 0, 63, 21, 0x0000ff},
      {32, 32, 32, 244, 0x828282},  // grey 130: the ramp's 128 is
                                    // nearer than the cube's 135
      {21, 42, 10, 70, 0x55aa28},   // 85, 170, 40: cube levels 95, 175, 0
      {1, 1, 1, 16, 0x040404},      // nearer to black than to the ramp's darkest, 8
      {2, 2, 2, 232, 0x080808},
  };
  PaletteBytes palette{};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    palette[i * 3] = cases[i].red;
    palette[i * 3 + 1] = cases[i].green;
    palette[i * 3 + 2] = cases[i].blue;
  }
  const auto indexed = TerminalColours(palette, ColourMode::Indexed256);
  const auto truecolour = TerminalColours(palette, ColourMode::Truecolour);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(indexed[i], cases[i].indexed);
    EXPECT_EQ(truecolour[i], cases[i].truecolour);
  }
}

}  // namespace
}  // namespace platform
