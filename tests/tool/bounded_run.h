// Running facetor_tool with a bound on its time, for inputs that once made it hang: a run past
// the bound is ended with everything it started and counts as a failure, not a stuck test.
#pragma once

#include <string>
#include <vector>

#include "tests/support/run.h"

namespace tool_test {

struct BoundedRequest {
  std::vector<std::string> arguments;
  std::vector<std::string> environment;  // NAME=VALUE added to a clean environment
  int seconds = 120;
  long fileSizeLimit = -1;  // RLIMIT_FSIZE in bytes for the tool, as `ulimit -f` sets it
};

struct BoundedResult {
  RunResult run;
  bool timedOut = false;
};

// Runs facetor_tool in a process group of its own and collects its output and exit code.
BoundedResult ToolWithin(const BoundedRequest& request);

}  // namespace tool_test
