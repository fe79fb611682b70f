#include "platform/terminal/sixel_picture.h"

#include <algorithm>
#include <cstring>

#include "platform/terminal/escapes.h"

namespace platform {

namespace {

// How often the whole picture is drawn again, whatever changed.
constexpr auto WholeEvery = std::chrono::seconds(3);

// A band of sixels is six pixel rows.
constexpr int BandRows = 6;

// The registers every frame may need: one for each palette entry.
constexpr int RegistersNeeded = PaletteEntries;

// A 6-bit DAC value in the per cent a sixel colour takes, nearest to its 8-bit colour.
std::uint32_t Percent(std::uint8_t dac) {
  return (Widen(dac) * 100u + 127u) / 255u;
}

// Appends count pixels of one sixel, with a repeat where it is shorter.
void AppendRun(std::string& out, int count, char sixel) {
  if (count > 3) {
    out.push_back('!');
    AppendNumber(out, static_cast<std::uint32_t>(count));
    out.push_back(sixel);
  } else {
    out.append(static_cast<std::size_t>(count), sixel);
  }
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
      sixels_(PaletteEntries, std::array<std::uint8_t, FrameWidth>{}) {}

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
    bottom = std::min(top + (stop - top + BandRows - 1) / BandRows * BandRows, placed_.shownHeight);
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
  for (int band = top; band < bottom; band += BandRows) {
    if (band > top) out.push_back('-');
    AppendBand(frame, band, bottom, out);
  }
  out += "\x1b\\";
}

void SixelPicture::AppendBand(const FrameBytes& frame, int top, int bottom, std::string& out) {
  const int columns = (placed_.shownWidth + placed_.across - 1) / placed_.across;
  std::array<std::uint8_t, PaletteEntries> colours;  // in the order the band first uses them
  int colourCount = 0;
  // The sixels of each colour are all zero outside first..last, its columns in this band.
  std::array<std::int16_t, PaletteEntries> first, last;
  std::bitset<PaletteEntries> seen;
  // The band's pixel rows, grouped by the frame row they show: each group sets its bits at once.
  const int rows = std::min(BandRows, bottom - top);
  for (int bit = 0; bit < rows;) {
    const int frameRow = (top + bit) / placed_.down;
    std::uint8_t bits = 0;
    for (; bit < rows && (top + bit) / placed_.down == frameRow; ++bit)
      bits = static_cast<std::uint8_t>(bits | (1 << bit));
    const std::uint8_t* line = frame.data() + frameRow * FrameWidth;
    for (int x = 0; x < columns;) {  // a run of one colour at a time
      const std::uint8_t colour = line[x];
      int end = x + 1;
      while (end < columns && line[end] == colour) ++end;
      if (!seen.test(colour)) {
        seen.set(colour);
        colours[colourCount++] = colour;
        first[colour] = static_cast<std::int16_t>(x);
        last[colour] = static_cast<std::int16_t>(end - 1);
      } else {
        first[colour] = std::min(first[colour], static_cast<std::int16_t>(x));
        last[colour] = std::max(last[colour], static_cast<std::int16_t>(end - 1));
      }
      std::uint8_t* sixels = sixels_[colour].data();
      for (; x < end; ++x) sixels[x] = static_cast<std::uint8_t>(sixels[x] | bits);
    }
  }
  for (int i = 0; i < colourCount; ++i) {
    const std::uint8_t colour = colours[i];
    std::array<std::uint8_t, FrameWidth>& sixels = sixels_[colour];
    if (i > 0) out.push_back('$');
    out.push_back('#');
    AppendNumber(out, colour);
    if (!defined_.test(colour)) {  // its colour, where the terminal does not have it yet
      out += ";2;";
      AppendNumber(out, Percent(palette_[colour * 3]));
      out.push_back(';');
      AppendNumber(out, Percent(palette_[colour * 3 + 1]));
      out.push_back(';');
      AppendNumber(out, Percent(palette_[colour * 3 + 2]));
      defined_.set(colour);
    }
    if (first[colour] > 0) AppendRun(out, first[colour] * placed_.across, '?');
    const int end = last[colour] + 1;  // nothing to set beyond
    for (int x = first[colour]; x < end;) {
      int next = x + 1;
      while (next < end && sixels[next] == sixels[x]) ++next;
      const int pixels = std::min(next * placed_.across, placed_.shownWidth) - x * placed_.across;
      AppendRun(out, pixels, static_cast<char>('?' + sixels[x]));
      x = next;
    }
    std::fill(sixels.begin() + first[colour], sixels.begin() + end, 0);
  }
}

}  // namespace platform
