#include "platform/terminal/sixel_picture.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/terminal/escapes.h"

namespace platform {

namespace {

// How often the whole picture is drawn again, whatever changed.
constexpr auto WholeEvery = std::chrono::seconds(3);

// The registers every frame may need: one for each palette entry.
constexpr int RegistersNeeded = PaletteEntries;

// The most text one band takes: every colour introduced and defined, and for each stretch (a
// frame column starts at most one in each of the band's rows) the blanks before it and itself.
constexpr std::size_t BandTextMost = PaletteEntries * (sizeof "$#255;2;100;100;100" - 1) +
                                     FrameWidth * SixelBandRows * 2 * (sizeof "!9999?" - 1);
static_assert(FrameWidth * LargestFactor <= 9999, "a run of a whole row has at most four digits");

// A 6-bit DAC value in the per cent a sixel colour takes, nearest to its 8-bit colour.
std::uint32_t Percent(std::uint8_t dac) {
  return (Widen(dac) * 100u + 127u) / 255u;
}

// Puts value, below 10000, in decimal at at, and moves at past it.
void PutNumber(char*& at, std::uint32_t value) {
  at += value >= 1000 ? 4 : value >= 100 ? 3 : value >= 10 ? 2 : 1;
  char* digit = at;
  do {
    *--digit = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
}

// Puts count pixels of one sixel at at, with a repeat where it is shorter, and moves at past them.
// Three are written either way: a band's room holds a repeat for every run.
void PutRun(char*& at, int count, char sixel) {
  if (count > 3) {
    *at++ = '!';
    PutNumber(at, static_cast<std::uint32_t>(count));
    *at++ = sixel;
  } else {
    std::memset(at, sixel, 3);
    at += count;
  }
}

// The first column after x, or columns, where any of count rows has another colour than in the
// column before: eight columns are compared at a time, since most runs are long.
int NextChange(const std::uint8_t* const* rows, int count, int x, int columns) {
  int at = x + 1;
  for (; at + 8 <= columns; at += 8) {
    std::uint64_t differ = 0;
    for (int row = 0; row < count; ++row) {
      std::uint64_t here, before;
      std::memcpy(&here, rows[row] + at, 8);
      std::memcpy(&before, rows[row] + at - 1, 8);
      differ |= here ^ before;
    }
    if (differ != 0) {
      const int bits = std::endian::native == std::endian::little ? std::countr_zero(differ)
                                                                  : std::countl_zero(differ);
      return at + bits / 8;
    }
  }
  for (; at < columns; ++at) {
    for (int row = 0; row < count; ++row)
      if (rows[row][at] != rows[row][at - 1]) return at;
  }
  return columns;
}

}  // namespace

SixelSettings SixelSettingsFor(const TerminalAnswers& answers) {
  SixelSettings settings;
  // 1070 set, the default of xterm, gives every image registers of its own.
  settings.registersShared = answers.privateRegisters == 1 || answers.privateRegisters == 2 ||
                             answers.privateRegisters == 4;
  if (answers.privateRegisters == 1) {
    settings.begin += "\x1b[?1070l";
    settings.end += "\x1b[?1070h";
  }
  if (answers.colourRegisters > 0 && answers.colourRegisters < RegistersNeeded) {
    settings.begin += "\x1b[?1;3;256S";
    settings.end += "\x1b[?1;3;";
    AppendNumber(settings.end, static_cast<std::uint32_t>(answers.colourRegisters));
    settings.end += 'S';
  }
  return settings;
}

SixelPicture::SixelPicture(Aspect aspect, SixelSettings settings, int fallbackCellWidth,
                           int fallbackCellHeight)
    : TerminalPicture(aspect),
      settings_(std::move(settings)),
      fallbackCellWidth_(fallbackCellWidth),
      fallbackCellHeight_(fallbackCellHeight),
      stretches_(PaletteEntries),
      bandText_(BandTextMost) {}

void SixelPicture::Place(const TerminalSize& size, Aspect aspect) {
  placed_ = FitPixels(size, aspect, true, fallbackCellWidth_, fallbackCellHeight_);
  placedAnew_ = true;
}

void SixelPicture::Draw(const FrameBytes& frame, const PaletteBytes& palette, int,
                        std::string& out) {
  const Clock::time_point now = Clock::now();
  bool whole = placedAnew_ || now - drawnWhole_ >= WholeEvery;
  if (placedAnew_) {
    out += settings_.begin;  // again after a stop and continue, which gave the terminal back
    defined_.reset();
    placedAnew_ = false;
  }
  if (!havePalette_ || palette != palette_) {
    // Only the registers whose colour changed are written again.
    for (int colour = 0; colour < PaletteEntries; ++colour) {
      if (!havePalette_ ||
          std::memcmp(palette.data() + colour * 3, palette_.data() + colour * 3, 3) != 0)
        defined_.reset(static_cast<std::size_t>(colour));
    }
    palette_ = palette;
    havePalette_ = true;
    whole = true;  // a terminal that keeps colours in its pixels shows the old ones elsewhere
  }
  if (whole) drawnWhole_ = now;
  // Each stretch of changed frame rows is an image of its own, from the top of the cell it
  // starts in; its last band is filled with the picture's own rows, since some terminals blank
  // what a band leaves unset. Stretches whose images would meet are one image.
  int top = -1;
  int bottom = -1;
  for (int row = 0; row < FrameHeight;) {
    auto changed = [&](int at) {
      return whole || std::memcmp(frame.data() + at * FrameWidth, shown_.data() + at * FrameWidth,
                                  FrameWidth) != 0;
    };
    if (!changed(row)) {
      ++row;
      continue;
    }
    int end = row + 1;
    while (end < FrameHeight && changed(end)) ++end;
    int start = row * placed_.down;
    row = end;
    if (start >= placed_.shownHeight) break;
    start -= start % placed_.cellHeight;
    if (top >= 0 && start > bottom) {
      AppendImage(frame, top, bottom, out);
      top = -1;
    }
    if (top < 0) top = start;
    const int stop = std::min(end * placed_.down, placed_.shownHeight);
    bottom = std::min(top + (stop - top + SixelBandRows - 1) / SixelBandRows * SixelBandRows,
                      placed_.shownHeight);
  }
  if (top >= 0) AppendImage(frame, top, bottom, out);
  shown_ = frame;
}

void SixelPicture::AppendImage(const FrameBytes& frame, int top, int bottom, std::string& out) {
  AppendCursorTo(out, placed_.row + top / placed_.cellHeight, placed_.column);
  // Pixels of aspect 1:1, those a band leaves unset left as they are; the raster attributes
  // give the size.
  out += "\x1bP0;1;0q\"1;1;";
  AppendNumber(out, static_cast<std::uint32_t>(placed_.shownWidth));
  out.push_back(';');
  AppendNumber(out, static_cast<std::uint32_t>(bottom - top));
  if (!settings_.registersShared) defined_.reset();
  for (int band = top; band < bottom; band += SixelBandRows) {
    if (band > top) out.push_back('-');
    AppendBand(frame, band, bottom, out);
  }
  out += "\x1b\\";
}

void SixelPicture::AppendBand(const FrameBytes& frame, int top, int bottom, std::string& out) {
  const int columns = (placed_.shownWidth + placed_.across - 1) / placed_.across;
  // The band's pixel rows, grouped by the frame row they show: each group sets its bits at once.
  BandLines lines;
  const int rows = std::min(SixelBandRows, bottom - top);
  for (int bit = 0; bit < rows; ++bit) {
    const int frameRow = (top + bit) / placed_.down;
    if (bit == 0 || frameRow != (top + bit - 1) / placed_.down)
      lines.line[lines.count++] = frame.data() + frameRow * FrameWidth;
    lines.bits[lines.count - 1] = static_cast<std::uint8_t>(lines.bits[lines.count - 1] | 1 << bit);
  }
  // The colours in the order the band first uses them, row by row.
  std::array<std::uint8_t, PaletteEntries> colours;
  int colourCount = 0;
  std::array<bool, PaletteEntries> seen{};
  for (int group = 0; group < lines.count; ++group) {
    for (int x = 0; x < columns; x = NextChange(&lines.line[group], 1, x, columns)) {
      const std::uint8_t colour = lines.line[group][x];
      if (seen[colour]) continue;
      seen[colour] = true;
      colours[colourCount++] = colour;
    }
  }
  GatherStretches(lines, columns);
  char* const text = bandText_.data();
  out.append(text, WriteStretches(colours.data(), colourCount, text));
}

void SixelPicture::GatherStretches(const BandLines& lines, int columns) {
  // Where a colour starts or ends in any of the rows, the bits of every colour may change.
  for (int x = 0; x < columns;) {
    const int end = NextChange(lines.line.data(), lines.count, x, columns);
    for (int group = 0; group < lines.count; ++group) {
      const std::uint8_t colour = lines.line[group][x];
      // Rows of one colour give it their bits together, once, at its first row.
      std::uint8_t bits = lines.bits[group];
      bool earlier = false;
      for (int other = 0; other < lines.count; ++other) {
        if (other == group || lines.line[other][x] != colour) continue;
        earlier = earlier || other < group;
        bits = static_cast<std::uint8_t>(bits | lines.bits[other]);
      }
      if (earlier) continue;
      std::vector<Stretch>& stretches = stretches_[colour];
      if (!stretches.empty() && stretches.back().end == x && stretches.back().bits == bits)
        stretches.back().end = static_cast<std::int16_t>(end);
      else
        stretches.push_back({static_cast<std::int16_t>(x), static_cast<std::int16_t>(end), bits});
    }
    x = end;
  }
}

char* SixelPicture::WriteStretches(const std::uint8_t* colours, int colourCount, char* at) {
  const int across = placed_.across;
  for (int i = 0; i < colourCount; ++i) {
    const std::uint8_t colour = colours[i];
    if (i > 0) *at++ = '$';
    *at++ = '#';
    PutNumber(at, colour);
    if (!defined_.test(colour)) {  // its colour, where the terminal does not have it yet
      *at++ = ';';
      *at++ = '2';
      for (int channel = 0; channel < 3; ++channel) {
        *at++ = ';';
        PutNumber(at, Percent(palette_[colour * 3 + channel]));
      }
      defined_.set(colour);
    }
    // Blanks up to each stretch, nothing after the last.
    int x = 0;
    for (const Stretch& stretch : stretches_[colour]) {
      if (stretch.start > x) PutRun(at, (stretch.start - x) * across, '?');
      const int pixels =
          std::min(stretch.end * across, placed_.shownWidth) - stretch.start * across;
      PutRun(at, pixels, static_cast<char>('?' + stretch.bits));
      x = stretch.end;
    }
    stretches_[colour].clear();
  }
  return at;
}

}  // namespace platform
