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
  // Paints the frame into its place in the block and the rest of the block in black, and gives
  // the rectangles of the block it changed. All of the block the first time, after Forget, and
  // whenever the place, the block, the scaling or the colours differ from the call before; else
  // only the screen pixels that read frame pixels which changed since then (none for the same
  // frame again), the block being taken to hold the last picture still.
  const std::vector<PictureRect>& Paint(const FrameBytes& frame, const PixelColours& colours,
                                        std::uint32_t black, const PictureRect& place,
                                        Scaling scaling, const PixelBlock& block);

  // The block no longer holds the last picture (a window uncovered, a new surface): the next
  // Paint paints all of it.
  void Forget() { painted_ = false; }

 private:
  // One screen column or row: the two frame columns or rows it mixes and the second one's share,
  // out of 256.
  struct Tap {
    int first = 0;
    int second = 0;
    std::uint32_t share = 0;
  };

  // The screen columns or rows from first to last, empty when last < first.
  struct Span {
    int first = 0;
    int last = -1;
  };

  // The taps of one axis: out screen pixels from a frame side of size pixels.
  static std::vector<Tap> Taps(int size, int out, int factor, Scaling scaling);
  // For each of the size frame pixels of an axis, the screen pixels whose taps read it.
  static std::vector<Span> Readers(const std::vector<Tap>& taps, int size);

  // A frame row scaled across, over some of its screen columns.
  struct ScaledRow {
    int row = -1;
    Span columns;
    std::vector<std::uint32_t> pixels;  // one for each screen column
  };

  // Makes the taps for the place and scaling, when they changed.
  void Prepare(const PictureRect& place, Scaling scaling);
  // Scales the screen columns of the span of one frame row across into scaled.
  void ScaleRow(const std::uint8_t* source, Span columns, std::uint32_t* scaled);
  // The frame row scaled over at least the columns: one of the two kept, or made in the place of
  // the one that is not keep (the other row the screen row being painted needs).
  const std::uint32_t* Scaled(const FrameBytes& frame, int row, Span columns, int keep);
  // Paints each screen row of the picture over the columns that its frame rows changed, from the
  // top down; unless whole, gives rectangles that cover them.
  void PaintRows(const FrameBytes& frame, const PictureRect& place, const PixelBlock& block,
                 bool whole);
  // Paints everything; gives the whole block as the rectangle.
  void PaintWhole(const FrameBytes& frame, std::uint32_t black, const PictureRect& place,
                  const PixelBlock& block);
  // Paints what the frame changed since the last one.
  void PaintChanges(const FrameBytes& frame, const PictureRect& place, const PixelBlock& block);

  std::vector<Tap> across_;
  std::vector<Tap> down_;
  std::vector<Span> acrossReaders_;  // for each frame column
  bool acrossPure_ = false;          // whether every screen column shows one frame column alone
  int acrossRepeat_ = 0;  // the whole factor of screen columns to each frame column, or 0
  int tapsWidth_ = 0;
  int tapsHeight_ = 0;
  Scaling tapsScaling_ = Scaling::Sharp;
  std::array<ScaledRow, 2> scaled_;  // the two frame rows a screen row may mix, as scaled last
  std::array<std::uint32_t, FrameWidth> coloured_{};  // the row being scaled, in screen pixels
  std::vector<std::uint32_t> mixed_;                  // a screen row mixed from two

  // What the block holds: the last frame painted, in these colours, at this place.
  bool painted_ = false;
  FrameBytes frame_{};
  PixelColours colours_{};
  std::uint32_t black_ = 0;
  PictureRect place_;
  PixelBlock block_;
  std::vector<Span> changedRows_;  // for each frame row, the screen columns its change reaches
  std::vector<PictureRect> rects_;
};

}  // namespace platform
