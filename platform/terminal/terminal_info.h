// What the terminal can do, as chafa's terminal database knows it from TERM and its kin, and as
// the terminal announces itself in COLORTERM.
#pragma once

#include <chafa.h>

namespace platform {

class TerminalInfo {
 public:
  // Looks the terminal up from the environment.
  TerminalInfo();
  TerminalInfo(const TerminalInfo&) = delete;
  TerminalInfo& operator=(const TerminalInfo&) = delete;
  ~TerminalInfo();

  // Whether it takes 24-bit colours; else it has 256.
  bool Truecolour() const;

  ChafaTermInfo* Chafa() const { return info_; }

 private:
  ChafaTermInfo* info_;
};

}  // namespace platform
