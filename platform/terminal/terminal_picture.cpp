/*
 * Turns the kernel's window size into cell counts and a cell shape, from which a picture is fitted
 * and centred.
 */
#include "platform/terminal/terminal_picture.h"

#include <sys/ioctl.h>

#include <algorithm>

namespace platform {

TerminalSize ReadTerminalSize(int fd) {
  TerminalSize size;
  winsize window{};
  // Zero counts keep the defaults too, as both are divisors below.
  if (ioctl(fd, TIOCGWINSZ, &window) != 0 || window.ws_col == 0 || window.ws_row == 0) return size;
  size.columns = window.ws_col;
  size.rows = window.ws_row;
  if (window.ws_xpixel > 0 && window.ws_ypixel > 0) {
    const double aspect = (static_cast<double>(window.ws_xpixel) / window.ws_col) /
                          (static_cast<double>(window.ws_ypixel) / window.ws_row);
    // 800x480 pixels on 80x24 cells give 10 / 20 = 0.5.
    size.cellAspect = std::clamp(aspect, 0.2, 2.0);
    size.cellWidth = window.ws_xpixel / window.ws_col;
    size.cellHeight = window.ws_ypixel / window.ws_row;
  }
  return size;
}

PictureRect FitOnTerminal(const TerminalSize& size, Aspect aspect) {
  PictureRect place = FitPicture(std::min(size.columns, MostPictureColumns),
                                 std::min(size.rows, MostPictureRows), size.cellAspect, aspect);
  // Centred on the real size, not the capped one: 100 cells wide on 120 columns starts at 10.
  place.x = (std::max(size.columns, 1) - place.width) / 2;
  place.y = (std::max(size.rows, 1) - place.height) / 2;
  return place;
}

}  // namespace platform
