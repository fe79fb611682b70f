#include "platform/terminal/pixel_fit.h"

#include <algorithm>
#include <cstdint>

namespace platform {

namespace {

// Cells beyond this many pixels are taken for a terminal's mistake.
constexpr int LargestCell = 512;

// The downward factor that comes closest to the aspect for an across factor.
int DownFor(int across, Aspect aspect) {
  if (aspect == Aspect::Square) return across;
  // A 4:3 picture of 320x200 pixels has pixels 1.2 times as tall as wide.
  return (across * 12 + 5) / 10;
}

// Where a picture of length pixels starts in an area of room pixels: centred, or at its start
// when it does not fit.
std::int64_t Centred(std::int64_t room, std::int64_t length) {
  return room > length ? (room - length) / 2 : 0;
}

}  // namespace

PixelPlace FitPixels(const TerminalSize& size, Aspect aspect, bool cellAligned,
                     int fallbackCellWidth, int fallbackCellHeight) {
  PixelPlace place;
  const bool told = size.cellWidth > 0 && size.cellHeight > 0;
  const bool answered = fallbackCellWidth > 0 && fallbackCellHeight > 0;
  place.cellWidth = told ? size.cellWidth : answered ? fallbackCellWidth : DefaultCellWidth;
  place.cellHeight = told ? size.cellHeight : answered ? fallbackCellHeight : DefaultCellHeight;
  place.cellWidth = std::clamp(place.cellWidth, 1, LargestCell);
  place.cellHeight = std::clamp(place.cellHeight, 1, LargestCell);

  const int columns = std::max(size.columns, 1);
  const int rows = std::max(cellAligned ? size.rows - 1 : size.rows, 1);
  const std::int64_t width = std::int64_t{columns} * place.cellWidth;
  const std::int64_t height = std::int64_t{rows} * place.cellHeight;
  for (int across = LargestFactor; across >= 1; --across) {
    const int down = DownFor(across, aspect);
    if (down > LargestFactor) continue;
    if (std::int64_t{FrameWidth} * across <= width && std::int64_t{FrameHeight} * down <= height) {
      place.across = across;
      place.down = down;
      break;
    }
  }
  place.shownWidth = static_cast<int>(std::min<std::int64_t>(place.Width(), width));
  place.shownHeight = static_cast<int>(std::min<std::int64_t>(place.Height(), height));

  std::int64_t left = Centred(width, place.Width());
  std::int64_t top = Centred(height, place.Height());
  if (cellAligned) {
    left -= left % place.cellWidth;
    top -= top % place.cellHeight;
  }
  place.column = static_cast<int>(left / place.cellWidth);
  place.row = static_cast<int>(top / place.cellHeight);
  place.offsetX = static_cast<int>(left % place.cellWidth);
  place.offsetY = static_cast<int>(top % place.cellHeight);
  return place;
}

}  // namespace platform
