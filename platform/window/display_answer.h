// Whether a display server answers at all: a frozen one (a forwarded X display whose other end
// hangs, a stopped compositor) takes the connection and never says a word, and the libraries
// would wait for that word for ever.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace platform {

// How long a display server has to answer a new connection before it is taken for frozen.
inline constexpr std::chrono::seconds AnswerWait{5};

// The connection the X check made, kept open by its child: an X server with no other client
// (a bare Xvfb) resets itself when its last client leaves, and SDL's connection would then wait
// for the reset. Let go of once SDL has connected.
class HeldXConnection {
 public:
  HeldXConnection() = default;
  HeldXConnection(pid_t child, int release) : child_(child), release_(release) {}
  HeldXConnection(HeldXConnection&& other) noexcept;
  HeldXConnection& operator=(HeldXConnection&& other) noexcept;
  ~HeldXConnection() { Release(); }

  // Ends the child, closing its connection.
  void Release();

 private:
  pid_t child_ = -1;
  int release_ = -1;  // its end closed tells the child to go
};

// What the X check found: why the display is passed by (empty when it answers, or when it turns
// the connection down at once, which SDL then explains), and the connection while it is held.
struct XAnswer {
  std::string silent;
  HeldXConnection held;
};

// Whether the X server DISPLAY names answers a connection within AnswerWait; an answering
// server's connection is held until the answer goes.
XAnswer CheckXAnswers(const std::string& display);

// The same for the Wayland compositor listening at the socket's path.
std::string CheckWaylandAnswers(const std::string& socket);

}  // namespace platform
