// What the programs add on standard error after their own lines, where it helps someone who is
// starting out: the help and the version when asked for, and, when the loader refuses a file, a
// hint for the reasons the programs can name (a mesh, LF line ends, an option, the demo's
// folder). Standard output and the exit codes stay the programs' own.
#pragma once

#include <string>
#include <vector>

namespace hints {

// How the program was started.
struct Start {
  std::string program;   // its name: facetor, facetor_flat or facetor_demo
  std::string invoked;   // the command that started it, as given (argv[0])
  std::string argument;  // the first argument, empty when none was given
};

// What to add when the loader refuses a viewer's file: the help or the version when the argument
// asked for it and names no file, else a hint for a file that is a mesh, an object file with LF
// line ends, or an argument that looks like an option; nothing otherwise.
std::vector<std::string> ViewerRefusal(const Start& start);

// What to add when the loader refuses one of the demo's files: which file is missing and the
// folder that holds both, or a hint for a mesh or LF line ends; then the help or version if the
// argument asked for it.
std::vector<std::string> DemoRefusal(const Start& start);

// The help or the version text when the argument is --help, -h or --version, else nothing.
std::vector<std::string> Asked(const Start& start);

// Writes the lines to standard error.
void Write(const std::vector<std::string>& lines);

// While it lives, a halt with code 0, which only the loader's refusal makes during start-up,
// first writes what make gives for the start on standard error, after the loader's line.
class OnRefusal {
 public:
  using Lines = std::vector<std::string> (*)(const Start&);
  OnRefusal(Start start, Lines make);
  ~OnRefusal();
  OnRefusal(const OnRefusal&) = delete;
  OnRefusal& operator=(const OnRefusal&) = delete;
};

}  // namespace hints
