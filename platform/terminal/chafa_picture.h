// The frame as terminal text: chafa picks the symbols and colours for a grid of cells.
#pragma once

#include <memory>
#include <string>

#include "platform/fit.h"
#include "platform/frame.h"

namespace platform {

// Erases the screen in black, for the bars beside or above the picture.
inline constexpr char EraseSequence[] = "\x1b[0m\x1b[48;5;16m\x1b[2J\x1b[0m";

// The terminal's size in cells, and the shape of one cell (its width over its height).
struct TerminalSize {
  int columns = 80;
  int rows = 24;
  double cellAspect = 0.5;

  bool operator==(const TerminalSize&) const = default;
};

// Reads the size of the terminal open on fd; gives 80x24 cells of 1:2 where it cannot tell.
TerminalSize ReadTerminalSize(int fd);

class ChafaPicture {
 public:
  // Uses truecolour when the terminal's description has it, else 256 colours; fits pictures of
  // the aspect.
  explicit ChafaPicture(Aspect aspect);
  ChafaPicture(const ChafaPicture&) = delete;
  ChafaPicture& operator=(const ChafaPicture&) = delete;
  ~ChafaPicture();

  bool Truecolor() const;

  // Appends to out the escape text that draws the frame as a picture of the aspect centred on a
  // terminal of this size: each row of cells placed by a cursor move, so nothing ever scrolls. A
  // new size first erases the whole screen, so that no part of a larger picture is left standing;
  // the result tells whether the text begins so.
  bool Render(const FrameBytes& frame, const PaletteBytes& palette, const TerminalSize& size,
              std::string& out);

  // Makes the next Render erase the screen first, as after a change of size.
  void ForgetScreen() { haveSize_ = false; }

 private:
  struct Chafa;
  std::unique_ptr<Chafa> chafa_;
  Aspect aspect_;
  TerminalSize size_;
  bool haveSize_ = false;
  PictureRect placed_;
};

}  // namespace platform
