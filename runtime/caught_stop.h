// Catching the program's ends where the engine runs inside another program (the tests, the fuzz
// targets, facetor_tool's frame check): a halt or run-time error stop becomes a value.
#pragma once

#include <functional>
#include <string>

// How the code under test ended the program.
struct ProgramStop {
  int code = -1;     // the exit code, or -1 when the code returned instead
  std::string line;  // "Runtime error N at LOCATION." for a run-time error, else empty
};

// From now on every stop throws its ProgramStop instead of ending the program.
void ThrowOnStop();

// Runs the code with stops turned into a ProgramStop, and gives back how it ended.
ProgramStop StopOf(const std::function<void()>& code);

// The run-time error number the code stopped with, 0 for a halt with code 0, -1 if it returned.
int RunErrorOf(const std::function<void()>& code);
