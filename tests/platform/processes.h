// Programs and tools run by the screen tests: started in the background, waited for, looked up.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// A program running in the background; ended (SIGKILL) if the test leaves it running.
class Process {
 public:
  // Starts argv[0] (a full path) with NAME=VALUE settings added to a clean environment, in
  // directory (empty: the current one), standard input from /dev/null and standard output and
  // error into outputFile (empty: /dev/null).
  Process(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
          const std::string& directory = "", const std::string& outputFile = "");
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  pid_t Pid() const { return pid_; }

  // The exit code (128 + signal when a signal ended it), or -1 when it still runs after timeout.
  int Wait(std::chrono::milliseconds timeout);

  bool Running();

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

struct CommandResult {
  int exitCode = -1;
  std::string out;
};

// Runs a tool to its end with the environment given added to this one; its output is collected.
CommandResult RunCommand(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment = {});

// The full path of an installed tool, empty when it is missing.
std::string FindTool(const std::string& name);

// Polls condition every 50 ms until it holds or timeout passes; tells whether it held.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

// The whole content of a file, empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// The ASAN_OPTIONS setting for a program that opens a window: SDL and Mesa unload libraries at
// the end, and the leak checker then takes what those libraries kept for leaks of ours.
std::string WithoutLeakChecks();

// Writes the two object files of the demo, a square each, into directory.
void WriteDemoObjects(const std::string& directory);
