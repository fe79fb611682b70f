/*
 * Runs a private Xvfb process for an XServer object and parses binary PPM screenshots. The
 * constructor forks: the child sends its output to a log file and becomes the server, which writes
 * its display number into a pipe the parent reads. A failed start leaves the display name empty,
 * and State falls back on the log once the server is gone.
 */
#include "tests/platform/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "tests/platform/processes.h"

std::optional<Screenshot> ReadPpm(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string magic;
  int maximum = 0;
  Screenshot shot;
  file >> magic >> shot.width >> shot.height >> maximum;
  if (!file || magic != "P6" || maximum != 255 || shot.width <= 0 || shot.height <= 0)
    return std::nullopt;
  // Exactly one whitespace byte parts the 255 from the samples. Skipping whitespace with >> could
  // swallow samples that have a blank's value.
  file.get();
  shot.rgb.resize(std::size_t(shot.width) * shot.height * 3);
  file.read(reinterpret_cast<char*>(shot.rgb.data()), std::streamsize(shot.rgb.size()));
  if (!file) return std::nullopt;
  return shot;
}

XServer::XServer()
    : log_("/tmp/xvfb-" + std::to_string(getpid()) + "-" + std::to_string(++count_)) {
  const std::string xvfb = FindTool("Xvfb");
  int numbers[2];
  if (xvfb.empty() || pipe(numbers) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(numbers[0]);
    const int quiet = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(quiet, 1);
    dup2(quiet, 2);
    const std::string fd = std::to_string(numbers[1]);
    execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
          "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(numbers[1]);
  // The server writes its number and the newline apart, and dies if the pipe is closed in
  // between: read up to the newline, and keep the pipe open as long as the server runs.
  numbers_ = numbers[0];
  std::string number;
  pollfd ready{numbers_, POLLIN, 0};
  char got = 0;
  while (number.size() < 16 && poll(&ready, 1, 20000) > 0 && read(numbers_, &got, 1) == 1 &&
         got != '\n')
    number.push_back(got);
  // A number counts only once its newline came: "9" cut off by a timeout might be the start of
  // "99".
  if (got == '\n' && !number.empty()) display_ = ":" + number;
}

XServer::~XServer() {
  End(SIGTERM);
  if (numbers_ >= 0) close(numbers_);
  std::remove(log_.c_str());
}

void XServer::End(int signal) {
  if (pid_ <= 0) return;
  kill(pid_, signal);
  waitpid(pid_, nullptr, 0);
  // Makes a further End do nothing, such as the destructor's after a test's SIGKILL.
  pid_ = -1;
}

std::string XServer::State() {
  if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) return "up";
  return "gone: " + ReadWholeFile(log_);
}
