// A program on a pseudo-terminal of its own, as a terminal emulator or an SSH server runs one:
// any size the owner sets, keys typed (Ctrl-C, Ctrl-S and Ctrl-Q included), all it writes kept.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PtyProgram {
 public:
  struct Request {
    std::vector<std::string> argv;         // argv[0] a full path
    std::vector<std::string> environment;  // NAME=VALUE added to a clean environment
    std::string directory;                 // empty: the current one
    int columns = 80;
    int rows = 24;
    rlim_t addressSpace = RLIM_INFINITY;  // the program's RLIMIT_AS, as `ulimit -v` sets it
    std::string typedFirst;  // keys typed before the program starts (Ctrl-S: output paused)
  };

  // Starts the program as the leader of a new session whose controlling terminal is the pty.
  explicit PtyProgram(const Request& request);
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;
  // Ends the program (SIGKILL) if it still runs.
  ~PtyProgram();

  pid_t Pid() const { return pid_; }

  // Types the bytes on the terminal's keyboard.
  void Type(const std::string& keys) const;

  // All the program wrote to the terminal so far.
  std::string Output() const;

  // The terminal's settings now, and as they were before the program started.
  termios Settings() const;
  const termios& SettingsBefore() const { return before_; }

  // Whether the settings are back as before: the modes and the special characters.
  bool SettingsGivenBack() const;

  // Reads, without waiting, what was typed and is still unread: keys left for the shell.
  std::string TypedAhead() const;

  // The exit code (128 + signal when a signal ended it), or -1 when it still runs after timeout.
  int Wait(std::chrono::milliseconds timeout);

  // The most memory the program held at once, in kilobytes, once it has ended.
  long PeakKilobytes() const { return usage_.ru_maxrss; }

 private:
  // Takes all the program writes, so that the terminal never fills up.
  void Drain();

  int master_ = -1;
  int slave_ = -1;  // kept open to read the settings and the keys left after the program ends
  pid_t pid_ = -1;
  int status_ = -1;
  rusage usage_{};
  termios before_{};
  mutable std::mutex mutex_;
  std::string output_;
  bool stop_ = false;
  std::thread drainer_;
};

// Whether a terminal's output, from its start, leaves it as it found it: every enter of the
// alternate screen followed by its leave, every hiding of the cursor by its showing.
bool ScreenGivenBack(const std::string& output);
