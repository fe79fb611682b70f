// The frame as sixel images: every frame pixel a block of screen pixels, the frame's palette as
// the colour registers, each band of six pixel rows in run lengths per colour, and only the rows
// of cells that changed since the last image drawn again.
#pragma once

#include <array>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal/pixel_fit.h"
#include "platform/terminal/terminal_answers.h"
#include "platform/terminal/terminal_picture.h"

namespace platform {

// A band of sixels is six pixel rows.
inline constexpr int SixelBandRows = 6;

// How the terminal is set for the images and set back afterwards.
struct SixelSettings {
  // The colour registers keep their colours from one image to the next (mode 1070 reset), so
  // each is written only when its colour changes; else every image writes those it uses.
  bool registersShared = false;
  std::string begin;  // makes the registers shared and at least 256
  std::string end;    // puts back what begin changed
};

// The settings for a terminal that answered so.
SixelSettings SixelSettingsFor(const TerminalAnswers& answers);

class SixelPicture final : public TerminalPicture {
 public:
  // fallbackCell: the cell size the terminal answered, for when its size does not tell.
  SixelPicture(Aspect aspect, SixelSettings settings, int fallbackCellWidth,
               int fallbackCellHeight);

 private:
  void Place(const TerminalSize& size, Aspect aspect) override;
  // Draws the rows of cells that hold changed frame rows, all of them after a new place, a new
  // palette and every few seconds.
  void Draw(const FrameBytes& frame, const PaletteBytes& palette, int terminalColumns,
            std::string& out) override;

  // Appends the image of pixel rows top..bottom (exclusive) of the picture.
  void AppendImage(const FrameBytes& frame, int top, int bottom, std::string& out);
  // Appends one band: the six pixel rows from top, those below bottom left alone; a colour the
  // terminal does not have yet is defined where the band first uses it.
  void AppendBand(const FrameBytes& frame, int top, int bottom, std::string& out);

  // Where each run of one colour starts along a frame row, then where the row ends.
  struct RowRuns {
    std::array<std::int16_t, FrameWidth + 1> start;
    int count;
  };
  // The frame rows a band shows, each with the sixel bits of the band's pixel rows it takes and
  // its runs.
  struct BandLines {
    std::array<const std::uint8_t*, SixelBandRows> line{};
    std::array<std::uint8_t, SixelBandRows> bits{};
    std::array<RowRuns, SixelBandRows> runs;
    int count = 0;
  };
  // A stretch of frame columns, start to end (exclusive), where a colour has the same sixel bits.
  struct Stretch {
    std::int16_t start;
    std::int16_t end;
    std::uint8_t bits;
  };
  // Gathers the stretches of every colour in the band's first columns.
  void GatherStretches(const BandLines& lines, int columns);
  // Writes the stretches of each colour, in this order, through at; gives where the text ends.
  char* WriteStretches(const std::uint8_t* colours, int colourCount, char* at);

  SixelSettings settings_;
  int fallbackCellWidth_;
  int fallbackCellHeight_;
  PixelPlace placed_;
  bool placedAnew_ = false;  // the settings and every row are yet to be written
  Clock::time_point drawnWhole_;
  FrameBytes shown_{};
  PaletteBytes palette_{};
  bool havePalette_ = false;
  std::bitset<PaletteEntries> defined_;  // the registers the terminal has in the palette's colour
  // The stretches of the band being written, by colour; all empty between bands.
  std::vector<std::vector<Stretch>> stretches_;
  // The band's text before it is appended: room for the longest band there is.
  std::vector<char> bandText_;
};

}  // namespace platform
