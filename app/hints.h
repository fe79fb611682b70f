// What the programs add for someone who is starting out: the help and the version when asked for,
// answered before any screen opens, and, when the loader refuses a file, a hint on standard error
// after the program's own line for the reasons the programs can name (a mesh, LF line ends, an
// option, the demo's folder).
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

// What to add when the loader refuses a viewer's file: a hint for a file that is a mesh, an object
// file with LF line ends, or an argument that looks like an option; nothing otherwise.
std::vector<std::string> ViewerRefusal(const Start& start);

// What to add when the loader refuses one of the demo's files: which file is missing and the
// folder that holds both, or a hint for a mesh or LF line ends.
std::vector<std::string> DemoRefusal(const Start& start);

// Writes the help or the version on standard output when the argument is --help, -h or
// --version and, for a viewer, names no file (a file of that name is loaded as ever); whether it
// did, and so the program ends.
bool AnswerAsked(const Start& start);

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
