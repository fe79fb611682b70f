// Whether a display server answers at all: a frozen one (a forwarded X display whose other end
// hangs, a stopped compositor) takes the connection and never says a word, and the libraries
// would wait for that word for ever.
#pragma once

#include <chrono>
#include <string>

namespace platform {

// How long a display server has to answer a new connection before it is taken for frozen.
inline constexpr std::chrono::seconds AnswerWait{5};

// Whether the X server DISPLAY names answers a connection within AnswerWait: empty when it does,
// or when it turns the connection down at once (SDL then says why); else the reason it is passed
// by, naming the display.
std::string CheckXAnswers(const std::string& display);

// The same for the Wayland compositor listening at the socket's path.
std::string CheckWaylandAnswers(const std::string& socket);

}  // namespace platform
