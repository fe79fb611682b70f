#include "platform/terminal/sixel_picture.h"

#include <algorithm>
#include <cstring>

#include "platform/terminal/escapes.h"
#include "platform/terminal/row_runs.h"

namespace platform {

namespace {

// The registers every frame may need: one for each palette entry.
constexpr int RegistersNeeded = PaletteEntries;

// The longest run of one sixel: a whole row of the picture.
constexpr int LongestRun = FrameWidth * LargestFactor;
static_assert(LongestRun <= 9999, "a run's count has at most four digits");

// The most text one band takes: every colour introduced and defined, and for each stretch (a
// frame column starts at most one in each of the band's rows) the blanks before it and itself;
// then the few bytes a run's text writes beyond its end.
constexpr std::size_t BandTextMost = PaletteEntries * (sizeof "$#255;2;100;100;100" - 1) +
                                     FrameWidth * SixelBandRows * 2 * (sizeof "!9999?" - 1) + 8;

// The text of a run of one sixel, but for the sixel itself: "!count" where a repeat is shorter,
// then the sixel written repeat times (once after a count, else count times).
struct RunText {
  std::array<char, 5> prefix;
  std::uint8_t prefixLength;
  std::uint8_t repeat;
};

// The text of every run up to the longest, made when the program is built.
constexpr std::array<RunText, LongestRun + 1> MakeRunTexts() {
  std::array<RunText, LongestRun + 1> texts{};
  for (int count = 0; count <= LongestRun; ++count) {
    RunText& text = texts[count];
    if (count <= 3) {
      text.repeat = static_cast<std::uint8_t>(count);
      continue;
    }
    text.prefix[0] = '!';
    const int digits = count >= 1000 ? 4 : count >= 100 ? 3 : count >= 10 ? 2 : 1;
    for (int value = count, at = digits; at > 0; value /= 10, --at)
      text.prefix[at] = static_cast<char>('0' + value % 10);
    text.prefixLength = static_cast<std::uint8_t>(digits + 1);
    text.repeat = 1;
  }
  return texts;
}
constexpr std::array<RunText, LongestRun + 1> RunTexts = MakeRunTexts();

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
// Eight bytes are written whatever the count: the band's room allows for those past the run.
void PutRun(char*& at, int count, char sixel) {
  const RunText& text = RunTexts[static_cast<std::size_t>(count)];
  std::memcpy(at, text.prefix.data(), text.prefix.size());
  at += text.prefixLength;
  std::memset(at, sixel, 3);
  at += text.repeat;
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
  const Clock::time_point now = Now();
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
  // Where the runs of each row start, and the colours in the order the band first uses them.
  std::array<std::uint8_t, PaletteEntries> colours;
  int colourCount = 0;
  std::array<bool, PaletteEntries> seen{};
  for (int group = 0; group < lines.count; ++group) {
    const std::uint8_t* line = lines.line[group];
    RowRuns& runs = lines.runs[group];
    runs.count = 0;
    for (int x = 0; x < columns; x = NextChange(line, x, columns)) {
      runs.start[runs.count++] = static_cast<std::int16_t>(x);
      if (seen[line[x]]) continue;
      seen[line[x]] = true;
      colours[colourCount++] = line[x];
    }
    runs.start[runs.count] = static_cast<std::int16_t>(columns);
  }
  GatherStretches(lines, columns);
  char* const text = bandText_.data();
  out.append(text, WriteStretches(colours.data(), colourCount, text));
}

void SixelPicture::GatherStretches(const BandLines& lines, int columns) {
  // Where a colour starts or ends in any of the rows, the bits of every colour may change.
  std::array<int, SixelBandRows> run{};  // the run of each row that x is in
  for (int x = 0; x < columns;) {
    int end = columns;
    for (int group = 0; group < lines.count; ++group)
      end = std::min<int>(end, lines.runs[group].start[run[group] + 1]);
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
    for (int group = 0; group < lines.count; ++group)
      if (lines.runs[group].start[run[group] + 1] == end) ++run[group];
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
