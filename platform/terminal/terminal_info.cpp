#include "platform/terminal/terminal_info.h"

#include <cstdlib>
#include <string_view>

extern char** environ;

namespace platform {

namespace {

// Terminals with 24-bit colour announce it in COLORTERM.
bool ColourTermSaysTruecolour() {
  const char* value = std::getenv("COLORTERM");
  if (value == nullptr) return false;
  const std::string_view colours(value);
  return colours == "truecolor" || colours == "24bit";
}

}  // namespace

TerminalInfo::TerminalInfo() {
  ChafaTermDb* known = chafa_term_db_get_default();
  info_ = chafa_term_db_detect(known, environ);
  if (ColourTermSaysTruecolour() && !Truecolour()) {
    // The terminal says so itself, whatever its name tells chafa.
    ChafaTermInfo* full = chafa_term_db_get_fallback_info(known);
    chafa_term_info_supplement(info_, full);
    chafa_term_info_unref(full);
  }
}

TerminalInfo::~TerminalInfo() {
  chafa_term_info_unref(info_);
}

bool TerminalInfo::Truecolour() const {
  return chafa_term_info_have_seq(info_, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT);
}

}  // namespace platform
