// A program run on a pseudo-terminal that the test plays the terminal of: it sets the size in
// cells and pixels, reads all the program writes, and writes answers and keys to it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

class PtyRun {
 public:
  struct Size {
    int columns = 80;
    int rows = 24;
    int width = 0;  // pixels, 0 when the terminal does not tell
    int height = 0;
  };

  // Starts argv[0] (a full path) in directory with NAME=VALUE settings added to a clean
  // environment, standard input, output and error all the terminal.
  PtyRun(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
         const std::string& directory, Size size);
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;
  // Ends the program (SIGKILL) if it still runs.
  ~PtyRun();

  pid_t Pid() const { return pid_; }

  // Reads what the program writes for up to timeout, or until it has written text; tells
  // whether it has.
  bool ReadUntil(std::string_view text, std::chrono::milliseconds timeout);
  // Reads what the program writes for this long.
  void ReadFor(std::chrono::milliseconds time);
  // All it wrote so far.
  const std::string& Output() const { return output_; }

  // Types bytes into the terminal, as its answers or keys.
  void Type(std::string_view bytes);

  // Reads on until the program ends; its exit code (128 + signal), or -1 after timeout.
  int Wait(std::chrono::milliseconds timeout);

  // The terminal's settings as stty -g would print them (a fixed form of termios).
  std::string Settings() const;
  // What is left in the terminal's input for the next program, read without waiting.
  std::string LeftInInput();

 private:
  // Reads what is there within wait; false at the end of the output.
  bool ReadSome(std::chrono::milliseconds wait);

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  std::string output_;
};
