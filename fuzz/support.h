// What the fuzz targets share: object files and a console held in memory, and the one way a
// target reports a finding. Stops throw a ProgramStop (runtime/caught_stop.h, ThrowOnStop).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/caught_stop.h"

// Sends standard output into memory, so that the console lines of one run can be compared.
void CaptureConsole();

// What was written to standard output since the last call; the capture starts empty again.
std::string TakeConsole();

// A file in memory with a path that fopen can open anew for every load.
class MemoryFile {
 public:
  MemoryFile();
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // Replaces the whole content.
  void Write(const std::uint8_t* data, std::size_t size);
  const std::string& Path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};

// Reports a broken expectation on stderr and aborts, which the fuzzer records as a crash.
[[noreturn]] void Finding(const std::string& what);

// Whether a stop ended with a well-formed run-time error line for its code.
bool WellFormedStop(const ProgramStop& stop);
