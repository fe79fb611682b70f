// Running the real programs on an object file, headless, for a number of frames.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/facetor_tool/engine_facts.h"

namespace tool {

// How one run of a program ended.
struct RunOutcome {
  bool started = false;
  std::string notStarted;  // why it could not be started
  int exitCode = -1;       // the exit status, or -1 when a signal ended it
  int signal = 0;          // the signal that ended it
  bool timedOut = false;
  long framesShown = 0;  // frames presented before the end
  std::string stopLine;  // "Runtime error N at LOCATION." when it stopped so
  std::string output;    // everything it wrote to stdout
};

// The folder holding the programs: the tool's own folder.
std::optional<std::string> ProgramFolder();

// Runs every showing of the file for the given number of frames, all at once, and gives back
// how each ended, in the same order.
std::vector<RunOutcome> RunShowings(const std::string& file,
                                    const std::vector<const Showing*>& showings, long frames);

}  // namespace tool
