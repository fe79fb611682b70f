// Running a program of ours as a user does, with its output and exit code.
#pragma once

#include <string>
#include <vector>

struct RunResult {
  int exitCode = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

struct RunRequest {
  std::string program;                   // a name under build/bin
  std::vector<std::string> arguments;    // after the program name
  std::vector<std::string> environment;  // NAME=VALUE added to a clean environment
  std::string directory;                 // the working directory, empty for the current one
  std::string input;                     // standard input; the run sees its end after it
};

// Runs the program to its end and collects what it wrote.
RunResult RunProgram(const RunRequest& request);

// The path of a program of ours.
std::string ProgramPath(const std::string& name);

// A fresh, empty directory for one test, removed when the test program ends.
std::string TempDirectory();
