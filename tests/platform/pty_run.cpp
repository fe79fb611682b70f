/*
 * Runs a program on a pseudo-terminal with no thread reading behind the test. The constructor
 * opens the terminal and forks; from then on output reaches output_ only while ReadUntil, ReadFor
 * or Wait runs, each through ReadSome. A program that writes more than the terminal can buffer is
 * therefore held up until one of them is called. status_ stays negative until Wait reaps the
 * program, and then holds its exit code.
 */
#include "tests/platform/pty_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

// The result points into the strings of words, so it holds only while words is neither changed nor
// destroyed. The null at the end is what execve stops at.
std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (auto& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

PtyRun::PtyRun(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               const std::string& directory, Size size) {
  winsize window{};
  window.ws_col = static_cast<unsigned short>(size.columns);
  window.ws_row = static_cast<unsigned short>(size.rows);
  window.ws_xpixel = static_cast<unsigned short>(size.width);
  window.ws_ypixel = static_cast<unsigned short>(size.height);
  if (openpty(&master_, &slave_, nullptr, nullptr, &window) != 0)
    throw std::runtime_error("cannot open a pseudo-terminal");
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  std::vector<std::string> words = argv;
  std::vector<std::string> settings{"PATH=/usr/bin:/bin"};
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "HOME"}) {
    if (const char* value = std::getenv(name)) settings.push_back(std::string(name) + "=" + value);
  }
  settings.insert(settings.end(), environment.begin(), environment.end());
  std::vector<char*> args = Pointers(words), env = Pointers(settings);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("cannot fork");
  if (pid_ == 0) {
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    for (int fd = 0; fd < 3; ++fd) dup2(slave_, fd);
    // Exit code 126 tells a directory that cannot be entered from a failed exec, 127.
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
    execve(args[0], args.data(), env.data());
    _exit(127);
  }
}

PtyRun::~PtyRun() {
  if (status_ < 0 && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(master_);
  close(slave_);
}

bool PtyRun::ReadSome(std::chrono::milliseconds wait) {
  pollfd watched{master_, POLLIN, 0};
  // A timeout counts as true, because more output may still come; callers keep their own
  // deadlines.
  if (poll(&watched, 1, static_cast<int>(wait.count())) <= 0) return true;
  char bytes[65536];
  const ssize_t got = read(master_, bytes, sizeof bytes);
  if (got <= 0) return got < 0 && errno == EINTR;
  output_.append(bytes, static_cast<std::size_t>(got));
  return true;
}

bool PtyRun::ReadUntil(std::string_view text, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  // The search covers everything since the start, so text written before the call is found without
  // reading.
  while (output_.find(text) == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0 || !ReadSome(left)) return output_.find(text) != std::string::npos;
  }
  return true;
}

void PtyRun::ReadFor(std::chrono::milliseconds time) {
  const Clock::time_point deadline = Clock::now() + time;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0 || !ReadSome(left)) return;
  }
}

void PtyRun::Type(std::string_view bytes) {
  // A write may take only part of the bytes, so the rest is offered again until none is left or a
  // write fails.
  while (!bytes.empty()) {
    const ssize_t written = write(master_, bytes.data(), bytes.size());
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

int PtyRun::Wait(std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (status_ < 0) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (Clock::now() > deadline) return -1;
    // Reading while waiting keeps the terminal from filling up, which would block the program in a
    // write and keep it from ending. It also paces the loop, at up to 20 ms a turn.
    ReadSome(std::chrono::milliseconds(20));
  }
  // Output can remain buffered after the program has ended. ReadSome returns true on silence too,
  // so the poll is what ends this loop once nothing is left.
  while (ReadSome(std::chrono::milliseconds(0))) {
    pollfd watched{master_, POLLIN, 0};
    if (poll(&watched, 1, 0) <= 0) break;
  }
  return status_;
}

std::string PtyRun::Settings() const {
  termios settings{};
  tcgetattr(slave_, &settings);
  std::ostringstream text;
  text << std::hex << settings.c_iflag << ':' << settings.c_oflag << ':' << settings.c_cflag << ':'
       << settings.c_lflag;
  // Without the cast, cc_t would print as a character; with it, 127 becomes 7f.
  for (cc_t c : settings.c_cc) text << ':' << int(c);
  return text.str();
}

std::string PtyRun::LeftInInput() {
  termios settings{};
  tcgetattr(slave_, &settings);
  termios raw = settings;
  // Without ICANON, read also gives keys that no line end has followed yet.
  raw.c_lflag &= ~(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(slave_, TCSANOW, &raw);
  std::string left;
  char bytes[256];
  for (ssize_t got; (got = read(slave_, bytes, sizeof bytes)) > 0;)
    left.append(bytes, static_cast<std::size_t>(got));
  // Puts the modes back, so a later Settings does not show the change made for reading.
  tcsetattr(slave_, TCSANOW, &settings);
  return left;
}
