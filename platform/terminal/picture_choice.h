// Which picture the terminal screen draws: the one asked for, or the best the terminal shows
// (kitty graphics, then sixel, then half blocks), from chafa's terminal database and, where it
// cannot tell, from the terminal's own answers.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/fit.h"
#include "platform/options.h"
#include "platform/terminal/terminal_answers.h"
#include "platform/terminal/terminal_picture.h"

namespace platform {

// What the environment tells of the terminal.
struct TerminalFacts {
  std::string term;            // TERM
  bool multiplexer = false;    // inside tmux or screen, which keep the pictures to themselves
  bool databaseKitty = false;  // chafa's database gives the terminal kitty graphics
  bool databaseSixel = false;  // or sixels
  bool canAsk = false;         // standard input is the terminal, so its answers can be read
};

// Reads the facts from the environment, chafa's database and the standard descriptors.
TerminalFacts ReadTerminalFacts();

// Whether the terminal is asked before the first frame, for a picture asked for this way.
bool ShouldAsk(TerminalDrawing asked, const TerminalFacts& facts);

// The picture to draw (never Best), from what was asked and what the terminal said (answers
// stays empty when it was not asked or did not answer).
TerminalDrawing ChooseDrawing(TerminalDrawing asked, const TerminalFacts& facts,
                              const TerminalAnswers& answers);

// The picture itself, in the colours the terminal has, for a drawing other than Best.
std::unique_ptr<TerminalPicture> MakePicture(TerminalDrawing drawing, Aspect aspect,
                                             const TerminalAnswers& answers);

// What the picture needs written when the terminal is given back: the kitty image deleted, the
// sixel settings it changed put back; empty for the pictures of cells.
std::string PictureEnd(TerminalDrawing drawing, const TerminalAnswers& answers);

}  // namespace platform
