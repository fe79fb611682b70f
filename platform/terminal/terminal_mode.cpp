#include "platform/terminal/terminal_mode.h"

#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace platform {

namespace {

// Alternate screen, cursor hidden, the screen erased in black.
constexpr char EnterSequence[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[48;5;16m\x1b[2J\x1b[0m";
// CAN first: it ends any escape sequence a cut-off frame left open; then, after the picture's
// own end, the end of a synchronized update the frame may have begun, and the main screen back.
constexpr char CancelSequence[] = "\x18";
constexpr char LeaveSequence[] = "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l";
// Text mode starts on a cleared screen with the cursor at its top left.
constexpr char ClearSequence[] = "\x1b[H\x1b[2J";

constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};

// What the signal handlers need, prepared before they can run: they may only make
// async-signal-safe calls with it.
struct Saved {
  volatile std::sig_atomic_t active = 0;
  std::atomic<bool> redraw = false;  // read by the drawing thread
  bool haveSettings = false;
  termios settings{};
  termios pictureSettings{};
  struct sigaction previous[std::size(EndingSignals)]{};
  struct sigaction previousStop {};
  struct sigaction previousContinue {};
  char pictureEnd[TerminalMode::PictureEndSize]{};
  std::atomic<std::size_t> pictureEndLength = 0;  // set once pictureEnd holds the text
};

Saved saved;
static_assert(std::atomic<bool>::is_always_lock_free &&
                  std::atomic<std::size_t>::is_always_lock_free,
              "the handlers may only touch lock-free atomics");

// Writes all of text, retrying after interruptions; gives up quietly if the terminal is gone.
void WriteAll(const char* text, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(STDOUT_FILENO, text, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text += written;
    size -= static_cast<std::size_t>(written);
  }
}

// Writes all of a string constant, without its terminating zero.
template <std::size_t N>
void WriteAll(const char (&text)[N]) {
  WriteAll(text, N - 1);
}

// Puts the terminal into picture mode: keys unechoed and unbuffered, the alternate screen.
void Take() {
  if (saved.haveSettings) tcsetattr(STDIN_FILENO, TCSANOW, &saved.pictureSettings);
  WriteAll(EnterSequence);
}

// Puts the terminal back as the shell had it: main screen, cursor, settings.
void GiveBack() {
  WriteAll(CancelSequence);
  WriteAll(saved.pictureEnd, saved.pictureEndLength);
  WriteAll(LeaveSequence);
  // TCSANOW, not TCSAFLUSH: the key that ended the program stays typed-ahead for the shell.
  if (saved.haveSettings) tcsetattr(STDIN_FILENO, TCSANOW, &saved.settings);
}

// SIGINT, SIGTERM and the like: gives the terminal back, then ends as the signal would have.
void OnEndingSignal(int signal) {
  const int error = errno;
  if (saved.active) {
    saved.active = 0;
    GiveBack();
  }
  // Installed with SA_RESETHAND and SA_NODEFER: the default action ends the program right here.
  raise(signal);
  errno = error;
}

// Ctrl-Z: gives the terminal back to the shell, then stops.
void OnStop(int) {
  const int error = errno;
  if (saved.active) GiveBack();
  std::signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);  // stops the program as soon as this handler returns
  errno = error;
}

// Continued after a stop: takes the terminal again and has the picture drawn afresh.
void OnContinue(int) {
  if (!saved.active) return;
  const int error = errno;
  if (saved.previousStop.sa_handler != SIG_IGN) {
    struct sigaction stop {};
    stop.sa_handler = OnStop;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, nullptr);
  }
  Take();
  saved.redraw = true;
  errno = error;
}

// Handles signal from now on, unless it is ignored (as nohup ignores SIGHUP): then it stays so.
void Install(int signal, void (*handler)(int), int flags, struct sigaction* previous) {
  sigaction(signal, nullptr, previous);
  if (previous->sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

}  // namespace

TerminalMode::TerminalMode() {
  saved.haveSettings = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved.settings) == 0;
  if (saved.haveSettings) {
    saved.pictureSettings = saved.settings;
    // Keys are only polled for, never read: without ICANON a single key makes the input
    // readable, without ECHO it does not scribble over the picture. ISIG stays, so Ctrl-C works.
    saved.pictureSettings.c_lflag &= ~(ICANON | ECHO);
    saved.pictureSettings.c_cc[VMIN] = 1;
    saved.pictureSettings.c_cc[VTIME] = 0;
  }
  for (std::size_t i = 0; i < std::size(EndingSignals); ++i)
    Install(EndingSignals[i], OnEndingSignal, SA_RESETHAND | SA_NODEFER, &saved.previous[i]);
  Install(SIGTSTP, OnStop, 0, &saved.previousStop);
  Install(SIGCONT, OnContinue, 0, &saved.previousContinue);
  Take();
  saved.active = 1;
}

TerminalMode::~TerminalMode() {
  // A signal during the hand-back merely hands back once more.
  GiveBack();
  WriteAll(ClearSequence);
  saved.active = 0;
  saved.pictureEndLength = 0;
  for (std::size_t i = 0; i < std::size(EndingSignals); ++i)
    sigaction(EndingSignals[i], &saved.previous[i], nullptr);
  sigaction(SIGTSTP, &saved.previousStop, nullptr);
  sigaction(SIGCONT, &saved.previousContinue, nullptr);
}

void TerminalMode::EndPictureWith(std::string_view text) {
  saved.pictureEndLength = 0;
  if (text.size() > sizeof saved.pictureEnd) return;
  text.copy(saved.pictureEnd, text.size());
  saved.pictureEndLength = text.size();
}

bool TerminalMode::TakeRedrawRequest() {
  return saved.redraw.exchange(false);
}

}  // namespace platform
