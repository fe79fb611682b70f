// Progress of a long conversion on stderr: one rewritten line on a terminal, else a line per step.
#pragma once

#include <string>

namespace tool {

class Progress {
 public:
  // Shows nothing unless enabled; on a terminal the line is rewritten in place.
  Progress(bool enabled, bool terminal) : enabled_(enabled), terminal_(terminal) {}
  ~Progress() { Finish(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Begins a step.
  void Step(const std::string& name);
  // How far the current step has come, 0 to 1.
  void Fraction(double done);
  // Clears the terminal line before the summary is written.
  void Finish();

 private:
  void Show(const std::string& text);

  bool enabled_;
  bool terminal_;
  bool shown_ = false;  // a terminal line is standing
  std::string step_;
  int lastPercent_ = -1;
};

}  // namespace tool
