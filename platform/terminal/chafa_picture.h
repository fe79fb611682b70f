// The frame drawn by chafa: finer symbols than half blocks, at many times their cost.
#pragma once

#include <memory>
#include <string>

#include "platform/terminal/terminal_info.h"
#include "platform/terminal/terminal_picture.h"

namespace platform {

class ChafaPicture final : public TerminalPicture {
 public:
  // Draws in the terminal's colours, truecolour where it has them, else 256 colours, as a
  // picture of this aspect.
  ChafaPicture(const TerminalInfo& terminal, Aspect aspect);
  ~ChafaPicture() override;

 private:
  struct Chafa;

  // A canvas of the place's cells.
  void Place(const TerminalSize& size, Aspect aspect) override;
  // Every text draws the whole picture, each row of cells placed by a cursor move, so nothing
  // ever scrolls.
  void Draw(const FrameBytes& frame, const PaletteBytes& palette, int terminalColumns,
            std::string& out) override;

  std::unique_ptr<Chafa> chafa_;
  PictureRect placed_;
};

}  // namespace platform
