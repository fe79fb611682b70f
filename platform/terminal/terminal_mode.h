// The terminal taken over for pictures: alternate screen, hidden cursor, keys neither echoed nor
// line-buffered; given back on close and on every signal that ends or stops the program.
#pragma once

#include <csignal>
#include <string_view>

namespace platform {

class TerminalMode {
 public:
  // Takes the terminal on standard output (and standard input's settings, when it is a tty).
  TerminalMode();
  TerminalMode(const TerminalMode&) = delete;
  TerminalMode& operator=(const TerminalMode&) = delete;
  // Leaves the alternate screen onto a cleared main screen, cursor at the top left, and puts the
  // settings back as they were.
  ~TerminalMode();

  // Has text written whenever the terminal is given back, on every way out, before the main
  // screen comes back: what the picture needs to end (its image deleted, settings put back). At
  // most PictureEndSize bytes; longer text is not written at all.
  void EndPictureWith(std::string_view text);
  static constexpr std::size_t PictureEndSize = 128;

  // True once after the terminal was handed back and taken again (a stop and continue): the
  // picture must be drawn afresh.
  static bool TakeRedrawRequest();
};

}  // namespace platform
