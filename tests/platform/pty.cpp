/*
 * Runs a program on a pseudo-terminal and keeps what it writes, so that a test can examine the
 * output, the terminal's settings and its unread input. The constructor opens the terminal,
 * records its settings, types the first keys and forks; a drainer thread then reads the master
 * side into output_ until the destructor sets stop_. Both threads touch those two fields, so
 * mutex_ guards them. A status_ of -1 means the program has not been reaped yet.
 */
#include "tests/platform/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "tests/platform/processes.h"

PtyProgram::PtyProgram(const Request& request) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(request.columns);
  size.ws_row = static_cast<unsigned short>(request.rows);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
    throw std::runtime_error("openpty failed");
  // Close-on-exec keeps these two descriptors out of the program, which gets the terminal only as
  // 0 to 2: dup2 clears the flag on its copies.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  tcgetattr(slave_, &before_);
  Type(request.typedFirst);

  std::vector<std::string> words = request.argv;
  std::vector<std::string> settings{"PATH=/usr/bin:/bin"};
  // The sanitizers' settings pass on, unless the request sets them itself.
  for (const std::string name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    const bool set = std::any_of(request.environment.begin(), request.environment.end(),
                                 [&](const std::string& s) { return s.starts_with(name + "="); });
    if (const char* value = std::getenv(name.c_str()); value != nullptr && !set)
      settings.push_back(name + "=" + value);
  }
  settings.insert(settings.end(), request.environment.begin(), request.environment.end());
  // The pointers lead into words and settings, so neither may change before the exec.
  std::vector<char*> argv, envp;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  for (auto& setting : settings) envp.push_back(setting.data());
  envp.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Must come before TIOCSCTTY, since only a session leader can take a controlling terminal.
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    for (int fd = 0; fd <= 2; ++fd) dup2(slave_, fd);
    if (!request.directory.empty() && chdir(request.directory.c_str()) != 0) _exit(126);
    if (request.addressSpace != RLIM_INFINITY) {
      const rlimit limit{request.addressSpace, request.addressSpace};
      setrlimit(RLIMIT_AS, &limit);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  drainer_ = std::thread([this] { Drain(); });
}

PtyProgram::~PtyProgram() {
  // Once Wait has reaped the program, its pid may belong to another process and must not be
  // signalled.
  if (status_ == -1) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  // The drainer still uses master_, so it has to end before the descriptors are closed.
  drainer_.join();
  close(master_);
  close(slave_);
}

void PtyProgram::Drain() {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stop_) return;
    }
    pollfd ready{master_, POLLIN, 0};
    // The 50 ms limit bounds how long a set stop_ goes unnoticed while the program is silent.
    if (poll(&ready, 1, 50) <= 0 || !(ready.revents & POLLIN)) continue;
    char buffer[65536];
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got <= 0) continue;
    std::lock_guard lock(mutex_);
    output_.append(buffer, static_cast<std::size_t>(got));
  }
}

void PtyProgram::Type(const std::string& keys) const {
  [[maybe_unused]] ssize_t written = write(master_, keys.data(), keys.size());
}

std::string PtyProgram::Output() const {
  std::lock_guard lock(mutex_);
  return output_;
}

termios PtyProgram::Settings() const {
  termios now{};
  tcgetattr(slave_, &now);
  return now;
}

bool PtyProgram::SettingsGivenBack() const {
  const termios now = Settings();
  return now.c_iflag == before_.c_iflag && now.c_oflag == before_.c_oflag &&
         now.c_cflag == before_.c_cflag && now.c_lflag == before_.c_lflag &&
         std::memcmp(now.c_cc, before_.c_cc, sizeof now.c_cc) == 0;
}

std::string PtyProgram::TypedAhead() const {
  // Without ICANON, as the settings given back have it not, the keys are readable as typed.
  termios raw = Settings();
  const termios kept = raw;
  raw.c_lflag &= ~ICANON;
  // With both at zero, read returns 0 at once on an empty queue, which ends the loop below.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(slave_, TCSANOW, &raw);
  std::string keys;
  char buffer[256];
  for (ssize_t got; (got = read(slave_, buffer, sizeof buffer)) > 0;)
    keys.append(buffer, static_cast<std::size_t>(got));
  tcsetattr(slave_, TCSANOW, &kept);
  return keys;
}

int PtyProgram::Wait(std::chrono::milliseconds timeout) {
  if (status_ == -1) {
    const bool ended = WaitUntil(
        [this] {
          int status = 0;
          // wait4 also fills usage_, which PeakKilobytes reads.
          if (wait4(pid_, &status, WNOHANG, &usage_) != pid_) return false;
          status_ = status;
          return true;
        },
        timeout);
    if (!ended) return -1;
  }
  // A program ended by SIGKILL (9) gives 137; later calls answer from status_ without waiting.
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
}

namespace {

// Whether every on in the text is followed by an off later on.
bool EachOnTurnedOff(const std::string& text, const std::string& on, const std::string& off) {
  // An off after the last on also follows every earlier one, so one comparison is enough: on, off,
  // on fails.
  const std::size_t lastOn = text.rfind(on);
  if (lastOn == std::string::npos) return true;
  const std::size_t lastOff = text.rfind(off);
  return lastOff != std::string::npos && lastOff > lastOn;
}

}  // namespace

bool ScreenGivenBack(const std::string& output) {
  return EachOnTurnedOff(output, "\x1b[?1049h", "\x1b[?1049l") &&
         EachOnTurnedOff(output, "\x1b[?25l", "\x1b[?25h");
}
