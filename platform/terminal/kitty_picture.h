// The frame as a kitty graphics image: every frame pixel a block of screen pixels, sent as an
// indexed PNG in place of the image before. (Compressed RGB, the protocol's other compact form,
// is at best a few per cent smaller at 2x2, and only at zlib's best compression, which takes ten
// times the PNG's time a frame; from 3x4 up it is 1.1 to 1.8 times larger. bench/terminal-pictures
// measures both.)
#pragma once

#include <string>
#include <vector>

#include "platform/terminal/pixel_fit.h"
#include "platform/terminal/terminal_picture.h"

namespace platform {

// The image's number: the one picture the program shows.
inline constexpr int KittyImageId = 4242;

// Deletes the image and frees its data; an ST first ends a command cut off halfway.
inline constexpr char KittyDeleteSequence[] = "\x1b\\\x1b_Ga=d,d=I,i=4242,q=2\x1b\\";

class KittyPicture final : public TerminalPicture {
 public:
  // fallbackCell: the cell size the terminal answered, for when its size does not tell.
  KittyPicture(Aspect aspect, int fallbackCellWidth, int fallbackCellHeight);

 private:
  void Place(const TerminalSize& size, Aspect aspect) override;
  // Sends the frame when it or its palette changed, or after a new place.
  void Draw(const FrameBytes& frame, const PaletteBytes& palette, int terminalColumns,
            std::string& out) override;

  int fallbackCellWidth_;
  int fallbackCellHeight_;
  PixelPlace placed_;
  bool placedAnew_ = false;
  FrameBytes shown_{};
  PaletteBytes palette_{};
};

}  // namespace platform
