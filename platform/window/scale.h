// The window's own picture: the frame coloured through the palette and scaled into 32-bit pixels.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/fit.h"
#include "platform/frame.h"
#include "platform/options.h"

namespace platform {

// Each palette entry as a pixel of the screen's format.
using PixelColours = std::array<std::uint32_t, PaletteEntries>;

// Where the picture goes in a window of width x height pixels: the largest 4:3 that fits, or for
// square pixels the largest whole multiple of 320x200 (a smaller 16:10 in a window too small).
PictureRect PlaceWindowPicture(int width, int height, Aspect aspect);

// The largest whole factor by which the frame fits in a picture of width x height, at least 1.
int WholeFactor(int width, int height);

// A block of 32-bit pixels with 8 bits to each colour: the window's, or one of our own.
struct PixelBlock {
  std::uint32_t* pixels = nullptr;
  int pitch = 0;  // pixels from one row to the next
  int width = 0;
  int height = 0;
};

class FrameScaler {
 public:
  // Paints the frame into its place in the block and the rest of the block in black.
  void Paint(const FrameBytes& frame, const PixelColours& colours, std::uint32_t black,
             const PictureRect& place, Scaling scaling, const PixelBlock& block);

 private:
  // One screen column or row: the two frame columns or rows it mixes and the second one's share,
  // out of 256.
  struct Tap {
    int first = 0;
    int second = 0;
    std::uint32_t share = 0;
  };

  // The taps of one axis: out screen pixels from a frame side of size pixels.
  static std::vector<Tap> Taps(int size, int out, int factor, Scaling scaling);

  std::vector<Tap> across_;
  std::vector<Tap> down_;
  int tapsWidth_ = 0;
  int tapsHeight_ = 0;
  Scaling tapsScaling_ = Scaling::Sharp;
  std::vector<std::uint32_t> rows_;  // each frame row scaled across, one after the other
};

}  // namespace platform
