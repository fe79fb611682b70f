// Where a picture of real pixels goes on the terminal: the frame enlarged by whole factors, every
// frame pixel an equal block, centred in the terminal's pixels.
#pragma once

#include "platform/fit.h"
#include "platform/terminal/terminal_picture.h"

namespace platform {

// The cell size taken when neither the terminal's size nor its answers tell it: the VGA text
// mode's 8x16.
inline constexpr int DefaultCellWidth = 8;
inline constexpr int DefaultCellHeight = 16;

// The largest factors used: 5x6 shows 4:3 exactly, and more only costs bytes.
inline constexpr int LargestFactor = 6;

struct PixelPlace {
  int across = 1;  // screen pixels a frame pixel takes across and down
  int down = 1;
  int column = 0;  // the cell the picture's top left corner lies in
  int row = 0;
  int offsetX = 0;  // where in that cell, in pixels
  int offsetY = 0;
  int cellWidth = DefaultCellWidth;
  int cellHeight = DefaultCellHeight;
  int shownWidth = FrameWidth;    // the part of the picture shown: all of it unless even 1x1 does
  int shownHeight = FrameHeight;  // not fit, then what fits from its top left

  int Width() const { return FrameWidth * across; }
  int Height() const { return FrameHeight * down; }
  bool operator==(const PixelPlace&) const = default;
};

// The factors for a picture of this aspect on a terminal of this size: the largest pair that
// fits and comes closest to the aspect (for 4:3, down is across times 1.2 rounded: 1x1, 2x2, 3x4,
// 4x5, 5x6; for 1:1 equal factors). Centred in pixels when cellAligned is false, else on whole
// cells, with the terminal's last row left free (a sixel image that reaches it scrolls the
// screen). The cell size is the terminal's, else fallbackCell's, else 8x16.
PixelPlace FitPixels(const TerminalSize& size, Aspect aspect, bool cellAligned,
                     int fallbackCellWidth = 0, int fallbackCellHeight = 0);

}  // namespace platform
