// Ending the program: a normal halt, or a run-time error stop with its number and location.
#pragma once

#include <string>
#include <string_view>

// The numbers of the run-time errors the programs can stop with.
enum RunErrorCode : int {
  DiskReadError = 100,
  InvalidNumericFormat = 106,
  DivisionByZero = 200,
  RangeCheckError = 201,
  HeapOverflow = 203,
  InvalidPointer = 204,
  FloatingPointOverflow = 205,
  ArithmeticOverflow = 215,
};

// A place in the source: a default argument Loc() names the caller's file and line.
struct Loc {
  const char* file;
  int line;
  explicit constexpr Loc(const char* file = __builtin_FILE(), int line = __builtin_LINE())
      : file(file), line(line) {}
};

// Receives every end of the program: the exit code, and for a run-time error stop the line
// "Runtime error N at LOCATION." (empty for a plain halt). It must not return.
using StopHandler = void (*)(int code, const std::string& line);

// Installs the handler for every later stop and gives back the one it replaces.
StopHandler SetStopHandler(StopHandler handler);

// Ends the program with this exit code, running no step of the program's own shut-down.
[[noreturn]] void Halt(int code);

// Stops the program with run-time error code, naming where it happened.
[[noreturn]] void RunError(int code, std::string_view where);
[[noreturn]] void RunError(int code, Loc where = Loc());

// The location text of a source position: the file, relative to the source tree, and the line.
std::string LocationText(Loc where);
