#include "platform/window/display_answer.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/printable.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// The line for a display server that said nothing in time.
std::string Silent(const std::string& what) {
  return what + " does not answer (nothing within " + std::to_string(AnswerWait.count()) +
         " seconds)";
}

// Milliseconds left until deadline, at least 0.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits until fd can be read or deadline passes; tells whether it can.
bool ReadableBy(int fd, Clock::time_point deadline) {
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    const int got = poll(&ready, 1, MillisecondsLeft(deadline));
    if (got > 0) return true;
    if (got == 0 || errno != EINTR) return false;
  }
}

// Xlib ends the process when the connection breaks; the asking child only ends sooner.
int EndChild(::Display*) {
  _exit(1);
}

// A descriptor closed when the record goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int Get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

HeldXConnection::HeldXConnection(HeldXConnection&& other) noexcept
    : child_(std::exchange(other.child_, -1)), release_(std::exchange(other.release_, -1)) {}

HeldXConnection& HeldXConnection::operator=(HeldXConnection&& other) noexcept {
  if (this != &other) {
    Release();
    child_ = std::exchange(other.child_, -1);
    release_ = std::exchange(other.release_, -1);
  }
  return *this;
}

void HeldXConnection::Release() {
  if (release_ >= 0) close(std::exchange(release_, -1));
  if (child_ > 0) {
    while (waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
  }
}

XAnswer CheckXAnswers(const std::string& display) {
  // Xlib has no time limit of its own: a child of ours opens the connection, as SDL will, and
  // is given up on if it has not come back in time. It says it is connected with a byte, then
  // holds the connection until its release pipe closes; a refusal ends it, closing its pipe.
  int answer[2];
  if (pipe2(answer, O_CLOEXEC) != 0) return {};
  Descriptor waiting(answer[0]);
  int release[2];
  if (pipe2(release, O_CLOEXEC) != 0) {
    close(answer[1]);
    return {};
  }
  const pid_t child = fork();
  if (child < 0) {
    for (int fd : {answer[1], release[0], release[1]}) close(fd);
    return {};
  }
  if (child == 0) {
    close(release[1]);
    // What Xlib says of a refusal is SDL's to say, once.
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (quiet >= 0) dup2(quiet, STDERR_FILENO);
    XSetIOErrorHandler(EndChild);
    if (XOpenDisplay(display.c_str()) == nullptr) _exit(1);
    const char connected = 1;
    if (write(answer[1], &connected, 1) != 1) _exit(1);
    char ignored;
    while (read(release[0], &ignored, 1) < 0 && errno == EINTR) {
    }
    _exit(0);
  }
  close(answer[1]);
  close(release[0]);
  HeldXConnection held(child, release[1]);
  if (!ReadableBy(waiting.Get(), Clock::now() + AnswerWait)) {
    kill(child, SIGKILL);
    return {Silent("the X display " + Printable(display)), {}};
  }
  char connected = 0;
  while (read(waiting.Get(), &connected, 1) < 0 && errno == EINTR) {
  }
  if (connected != 1) return {};
  return {{}, std::move(held)};
}

std::string CheckWaylandAnswers(const std::string& socket) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socket.size() >= sizeof address.sun_path) return {};
  std::memcpy(address.sun_path, socket.c_str(), socket.size() + 1);
  Descriptor connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (connection.Get() < 0) return {};
  const std::string silent = Silent("the Wayland compositor at " + Printable(socket));
  const Clock::time_point deadline = Clock::now() + AnswerWait;
  // A compositor that takes no more connections has its queue full: the connection is tried
  // again until it is taken or the time is up.
  while (connect(connection.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
         0) {
    if (errno != EAGAIN && errno != EINTR) return {};
    if (Clock::now() >= deadline) return silent;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // wl_display.sync (object 1, request 0, 12 bytes) asks for a new callback object 2, which the
  // compositor answers with its "done" event: the round trip the library makes first.
  const std::uint32_t sync[3] = {1, 12u << 16 | 0u, 2};
  if (send(connection.Get(), sync, sizeof sync, MSG_NOSIGNAL) != sizeof sync) return {};
  return ReadableBy(connection.Get(), deadline) ? std::string() : silent;
}

}  // namespace platform
