// The terminal taken over for pictures: alternate screen, hidden cursor, keys neither echoed nor
// line-buffered; given back on close and on every signal that ends or stops the program.
#pragma once

#include <signal.h>

#include <cstddef>
#include <string_view>

namespace platform {

class TerminalMode {
 public:
  // What is taken: the keys alone, for a run that shows nothing but ends on a key, or the screen
  // as well, for a picture.
  enum class Part { Keys, Screen };

  // Takes the part of the terminal on standard output (and standard input's settings, when it
  // is a terminal). It counts as taken before anything that can wait, such as the enter
  // sequence on a terminal whose output is paused (Ctrl-S): a signal meanwhile gives it back.
  explicit TerminalMode(Part part);
  TerminalMode(const TerminalMode&) = delete;
  TerminalMode& operator=(const TerminalMode&) = delete;
  // Leaves the alternate screen onto a cleared main screen, cursor at the top left, and puts the
  // settings back as they were; nothing more when a signal gave the terminal back already.
  ~TerminalMode();

  // Has text written whenever the terminal is given back, on every way out, before the main
  // screen comes back: what the picture needs to end (its image deleted, settings put back). At
  // most PictureEndSize bytes; longer text is not written at all.
  void EndPictureWith(std::string_view text);
  static constexpr std::size_t PictureEndSize = 128;

  // True once after the terminal was handed back and taken again (a stop and continue), or was
  // resized: the picture must be drawn afresh.
  static bool TakeRedrawRequest();

  // While it lives, holds off the signals whose handlers give the terminal back or take it
  // again, so that no hand-back falls between the test of Taken and a write after it. Only for
  // writes that never wait.
  class Writing {
   public:
    Writing();
    Writing(const Writing&) = delete;
    Writing& operator=(const Writing&) = delete;
    ~Writing();

    // Whether the terminal is the picture's now; when not, nothing may be written to it.
    bool Taken() const;

   private:
    sigset_t previous_;
  };
};

}  // namespace platform
