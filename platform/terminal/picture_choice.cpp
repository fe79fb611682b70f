/*
 * Settles how the terminal is drawn to and builds the object that does it. ReadTerminalFacts
 * collects the facts, ShouldAsk uses them to decide whether a query is worthwhile, and
 * ChooseDrawing weighs them together with the answers. Its result goes to MakePicture and
 * PictureEnd, which need the same drawing and answers, since each works out the sixel settings
 * afresh.
 */
#include "platform/terminal/picture_choice.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/terminal/block_picture.h"
#include "platform/terminal/chafa_picture.h"
#include "platform/terminal/kitty_picture.h"
#include "platform/terminal/sixel_picture.h"
#include "platform/terminal/terminal_info.h"

namespace platform {

namespace {

std::string_view Get(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable reads as an empty one, because a string_view cannot be built from null. The
  // view points into the environment, so a caller that keeps the text must copy it.
  return value != nullptr ? value : "";
}

// Whether standard input and output are the same terminal, so that what is asked on the one is
// answered on the other.
bool InputIsTheTerminal() {
  struct stat input {
  }, output{};
  // st_rdev names the device itself, so output redirected to a file or pipe does not match the
  // terminal on input.
  return isatty(STDIN_FILENO) == 1 && fstat(STDIN_FILENO, &input) == 0 &&
         fstat(STDOUT_FILENO, &output) == 0 && input.st_rdev == output.st_rdev;
}

}  // namespace

TerminalFacts ReadTerminalFacts() {
  TerminalFacts facts;
  facts.term = Get("TERM");
  // The TERM prefixes, as in "screen-256color", also catch a multiplexer whose own variable is not
  // set here.
  facts.multiplexer = !Get("TMUX").empty() || !Get("STY").empty() ||
                      facts.term.starts_with("screen") || facts.term.starts_with("tmux");
  const TerminalInfo info;
  facts.databaseKitty =
      chafa_term_info_have_seq(info.Chafa(), CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1);
  facts.databaseSixel = chafa_term_info_have_seq(info.Chafa(), CHAFA_TERM_SEQ_BEGIN_SIXELS);
  facts.canAsk = InputIsTheTerminal();
  return facts;
}

bool ShouldAsk(TerminalDrawing asked, const TerminalFacts& facts) {
  if (!facts.canAsk) return false;
  switch (asked) {
    case TerminalDrawing::Blocks:
    case TerminalDrawing::Chafa:
      return false;
    case TerminalDrawing::Sixel:
    case TerminalDrawing::Kitty:
      return true;  // for the cell size and, for sixels, the colour registers
    case TerminalDrawing::Best:
      // The Linux console has no pixels to show and would print the kitty query as text.
      return !facts.multiplexer && facts.term != "linux";
  }
  return false;
}

TerminalDrawing ChooseDrawing(TerminalDrawing asked, const TerminalFacts& facts,
                              const TerminalAnswers& answers) {
  // An explicit request wins even inside a multiplexer; the tests below only settle Best.
  if (asked != TerminalDrawing::Best) return asked;
  if (facts.multiplexer) return TerminalDrawing::Blocks;
  if (facts.databaseKitty || answers.kittyGraphics) return TerminalDrawing::Kitty;
  if (facts.databaseSixel || answers.sixel) return TerminalDrawing::Sixel;
  return TerminalDrawing::Blocks;
}

std::unique_ptr<TerminalPicture> MakePicture(TerminalDrawing drawing, Aspect aspect,
                                             const TerminalAnswers& answers) {
  switch (drawing) {
    case TerminalDrawing::Sixel:
      return std::make_unique<SixelPicture>(aspect, SixelSettingsFor(answers), answers.cellWidth,
                                            answers.cellHeight);
    case TerminalDrawing::Kitty:
      return std::make_unique<KittyPicture>(aspect, answers.cellWidth, answers.cellHeight);
    case TerminalDrawing::Chafa:
      return std::make_unique<ChafaPicture>(TerminalInfo(), aspect);
    case TerminalDrawing::Blocks:
    case TerminalDrawing::Best:
      break;
  }
  return std::make_unique<BlockPicture>(
      TerminalInfo().Truecolour() ? ColourMode::Truecolour : ColourMode::Indexed256, aspect);
}

std::string PictureEnd(TerminalDrawing drawing, const TerminalAnswers& answers) {
  if (drawing == TerminalDrawing::Kitty) return KittyDeleteSequence;
  // For answers of privateRegisters 1 and colourRegisters 16, this sets mode 1070 again and then
  // restores 16 registers.
  if (drawing == TerminalDrawing::Sixel) return SixelSettingsFor(answers).end;
  return {};
}

}  // namespace platform
