/*
 * Turns step names and fractions into lines on stderr: Step and Fraction build the text, Show
 * writes it, and Finish erases a terminal line that is still standing.
 */
#include "tools/facetor_tool/progress.h"

#include <cstdio>

namespace tool {

void Progress::Show(const std::string& text) {
  if (terminal_) {
    std::fprintf(stderr, "\r\x1b[K%s", text.c_str());
    shown_ = true;
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
  std::fflush(stderr);
}

void Progress::Step(const std::string& name) {
  if (!enabled_) return;
  step_ = name;
  lastPercent_ = -1;
  Show("convert: " + name);
}

void Progress::Fraction(double done) {
  if (!enabled_) return;
  const int percent = static_cast<int>(done * 100 + 0.5);
  if (percent < 0 || percent > 100) return;
  // A file gets a line at every quarter; a terminal sees every percent.
  const int step = terminal_ ? 1 : 25;
  // The -1 set by Step lets the first fraction through; off a terminal, 30 and 49 then both divide
  // to 1, so 49 is skipped and 50 prints.
  if (lastPercent_ >= 0 && percent / step == lastPercent_ / step) return;
  lastPercent_ = percent;
  Show("convert: " + step_ + " " + std::to_string(percent) + "%");
}

void Progress::Finish() {
  if (!enabled_ || !terminal_ || !shown_) return;
  std::fprintf(stderr, "\r\x1b[K");
  std::fflush(stderr);
  shown_ = false;
}

}  // namespace tool
