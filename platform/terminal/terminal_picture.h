// A frame as terminal text, whichever way it is drawn, and what the drawing needs to know of the
// terminal: its size, the shape of its cells and where the picture goes on it.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/fit.h"
#include "platform/frame.h"

namespace platform {

// Erases the screen in black, for the bars beside or above the picture.
inline constexpr char EraseSequence[] = "\x1b[0m\x1b[48;5;16m\x1b[2J\x1b[0m";
// Terminals that know synchronized updates show what comes between these two at once.
inline constexpr char BeginUpdateSequence[] = "\x1b[?2026h";
inline constexpr char EndUpdateSequence[] = "\x1b[?2026l";

// The terminal's size in cells, and the shape of one cell (its width over its height).
struct TerminalSize {
  int columns = 80;
  int rows = 24;
  double cellAspect = 0.5;
  int cellWidth = 0;  // one cell in pixels; 0 when the terminal does not tell
  int cellHeight = 0;

  bool operator==(const TerminalSize&) const = default;
};

// Reads the size of the terminal open on fd; gives 80x24 cells of 1:2 where it cannot tell.
TerminalSize ReadTerminalSize(int fd);

// The most cells a picture takes each way: one a frame pixel, beyond which a cell would only
// repeat what its neighbour shows. A terminal reports any size its owner sets, 65535x65535
// cells included; the picture, and all that is made for it, stays within this.
inline constexpr int MostPictureColumns = FrameWidth;
inline constexpr int MostPictureRows = FrameHeight;

// The cells of the largest picture of the aspect that fits the terminal, or that fits
// MostPictureColumns x MostPictureRows on a larger one, centred.
PictureRect FitOnTerminal(const TerminalSize& size, Aspect aspect);

class TerminalPicture {
 public:
  using Clock = std::chrono::steady_clock;

  explicit TerminalPicture(Aspect aspect) : aspect_(aspect) {}
  TerminalPicture(const TerminalPicture&) = delete;
  TerminalPicture& operator=(const TerminalPicture&) = delete;
  virtual ~TerminalPicture() = default;

  // Appends to out the escape text that draws the frame fitted on a terminal of this size, each
  // text drawing on what the ones before drew; now is when it is drawn. A new size first erases
  // the whole screen, so that no part of a larger picture is left standing.
  void Render(const FrameBytes& frame, const PaletteBytes& palette, const TerminalSize& size,
              Clock::time_point now, std::string& out) {
    now_ = now;
    if (size_ != size) {
      size_ = size;
      Place(size, aspect_);
      out += EraseSequence;
    }
    Draw(frame, palette, size.columns, out);
  }

  // Makes the next Render erase the screen and draw the whole picture, as after a new size.
  void ForgetScreen() { size_.reset(); }

 protected:
  // How often a picture that draws only what changed draws all of it again, in case anything
  // else wrote to the terminal meanwhile.
  static constexpr auto WholeEvery = std::chrono::seconds(3);

  // When the text being made is drawn.
  Clock::time_point Now() const { return now_; }

 private:
  // Makes ready to draw the picture of this aspect on a screen of this size just erased.
  virtual void Place(const TerminalSize& size, Aspect aspect) = 0;
  // Appends the text that draws the frame at the last place, on a terminal this many columns wide.
  virtual void Draw(const FrameBytes& frame, const PaletteBytes& palette, int terminalColumns,
                    std::string& out) = 0;

  Aspect aspect_;
  std::optional<TerminalSize> size_;  // the size last drawn on; none when the screen is unknown
  Clock::time_point now_;
};

}  // namespace platform
