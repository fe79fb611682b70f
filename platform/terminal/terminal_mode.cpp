#include "platform/terminal/terminal_mode.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/ending.h"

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

// How long a hand-back in a signal handler waits for a terminal that takes nothing (its output
// paused with Ctrl-S, or a link that stalls) before it restarts the terminal's output, and how
// long in all before it gives up: the program's end must not wait on the user.
constexpr long PausedMilliseconds = 300;
constexpr long MostMilliseconds = 1000;

// Where the terminal stands. The handlers read and change it, so it is one lock-free atomic.
enum State : int {
  Free,     // not taken, or given back for good: nothing may take it again
  Taken,    // the picture's (or the keys')
  Stopped,  // given back for a stop (Ctrl-Z); a continue takes it again
  Leaving,  // being given back at the close; a signal meanwhile finishes the hand-back itself
};

// What the signal handlers need, prepared before they can run: they may only make
// async-signal-safe calls with it.
struct Saved {
  std::atomic<int> state = Free;
  std::atomic<bool> redraw = false;  // read by the drawing thread
  bool screen = false;               // the screen is taken, not the keys alone
  bool haveSettings = false;
  termios settings{};
  termios pictureSettings{};
  int output = -1;  // the terminal opened again without blocking, for the hand-backs in handlers
  struct sigaction previousStop {};
  struct sigaction previousContinue {};
  struct sigaction previousResize {};
  char pictureEnd[TerminalMode::PictureEndSize]{};
  std::atomic<std::size_t> pictureEndLength = 0;  // set once pictureEnd holds the text
};

Saved saved;
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
                  std::atomic<std::size_t>::is_always_lock_free,
              "the handlers may only touch lock-free atomics");

// The signals whose handlers give the terminal back or take it again.
sigset_t HandingSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGTSTP, SIGCONT})
    sigaddset(&signals, signal);
  return signals;
}

// Whether standard input and standard output are the same terminal.
bool OneTerminal() {
  struct stat input {};
  struct stat output {};
  return fstat(STDIN_FILENO, &input) == 0 && fstat(STDOUT_FILENO, &output) == 0 &&
         S_ISCHR(input.st_mode) && S_ISCHR(output.st_mode) && input.st_rdev == output.st_rdev;
}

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

// The descriptor to write to without blocking: the second opening, else standard output, which
// is then written to only once poll says that it takes bytes.
int Output() {
  return saved.output >= 0 ? saved.output : STDOUT_FILENO;
}

long MillisecondsSince(const timespec& start) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1'000'000;
}

// Restarts the terminal's output, paused by the user's Ctrl-S (or by a program's TCOOFF), as
// Ctrl-Q would, and as the kernel itself does when Ctrl-C is typed on a paused terminal. Turning
// IXON off restarts output paused by Ctrl-S; it is turned on again at once.
void RestartOutput(int fd) {
  tcflow(fd, TCOON);
  termios now{};
  if (tcgetattr(fd, &now) != 0 || !(now.c_iflag & IXON)) return;
  termios unpaused = now;
  unpaused.c_iflag &= ~IXON;
  tcsetattr(fd, TCSANOW, &unpaused);
  tcsetattr(fd, TCSANOW, &now);
}

// Writes text in a signal handler, which must not wait for ever on a terminal whose output is
// paused: after a moment the output is restarted, the program being about to stop or end, and
// what the terminal still does not take soon after (a link that stalls) is given up.
void WriteWithoutWaiting(const char* text, std::size_t size) {
  const int fd = Output();
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  bool restarted = false;
  while (size > 0) {
    const long waited = MillisecondsSince(start);
    const long limit = restarted ? MostMilliseconds : PausedMilliseconds;
    if (waited >= limit) {
      if (restarted) return;
      RestartOutput(fd);
      restarted = true;
      continue;
    }
    pollfd ready{fd, POLLOUT, 0};
    if (poll(&ready, 1, static_cast<int>(limit - waited)) <= 0) continue;
    if (ready.revents & (POLLERR | POLLHUP | POLLNVAL)) return;  // the terminal is gone
    const ssize_t written = write(fd, text, size);
    if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (written <= 0) return;
    text += written;
    size -= static_cast<std::size_t>(written);
  }
}

// Writes the enter sequence while the terminal stays taken: waiting with the handing signals
// open, writing with them held off, so that a hand-back that comes while the output is paused
// is never followed by the rest of the sequence.
void WriteEnterWhileTaken() {
  const char* text = EnterSequence;
  std::size_t size = sizeof EnterSequence - 1;
  const int fd = Output();
  const sigset_t handing = HandingSignals();
  while (size > 0) {
    pollfd ready{fd, POLLOUT, 0};
    if (poll(&ready, 1, -1) < 0 && errno != EINTR) return;
    if (ready.revents & (POLLERR | POLLHUP | POLLNVAL)) return;
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &handing, &previous);
    ssize_t written = 0;
    if (saved.state.load() == Taken) written = write(fd, text, size);
    const bool given = saved.state.load() != Taken;
    const int error = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (given || (written < 0 && error != EINTR && error != EAGAIN)) return;
    if (written > 0) {
      text += written;
      size -= static_cast<std::size_t>(written);
    }
  }
}

// Puts the terminal into picture mode, marked as taken first: keys unechoed and unbuffered, the
// alternate screen.
void Take() {
  saved.state = Taken;
  if (saved.haveSettings) tcsetattr(STDIN_FILENO, TCSANOW, &saved.pictureSettings);
  if (saved.screen) WriteEnterWhileTaken();
}

// The text that ends the picture and leaves the alternate screen: the cancel, the picture's own
// end, the leave sequence. Copied into leave, which must hold LeaveTextSize bytes; gives its size.
constexpr std::size_t LeaveTextSize =
    sizeof CancelSequence - 1 + TerminalMode::PictureEndSize + sizeof LeaveSequence - 1;
std::size_t LeaveText(char* leave) {
  std::size_t size = 0;
  const auto put = [&](const char* text, std::size_t length) {
    std::memcpy(leave + size, text, length);
    size += length;
  };
  put(CancelSequence, sizeof CancelSequence - 1);
  put(saved.pictureEnd, std::min(saved.pictureEndLength.load(), TerminalMode::PictureEndSize));
  put(LeaveSequence, sizeof LeaveSequence - 1);
  return size;
}

// Puts the terminal back as the shell had it, from a handler: the settings first, which never
// wait, then the picture's end, the main screen and the cursor without waiting long.
void HandBack() {
  // TCSANOW, not TCSAFLUSH: the key that ended the program stays typed-ahead for the shell.
  if (saved.haveSettings) tcsetattr(STDIN_FILENO, TCSANOW, &saved.settings);
  if (!saved.screen) return;
  char leave[LeaveTextSize];
  WriteWithoutWaiting(leave, LeaveText(leave));
}

// The give-back of the ending signals: the terminal back for good, if it is still the picture's.
void GiveBackForGood() {
  const int state = saved.state.exchange(Free);
  if (state == Taken || state == Leaving) HandBack();
}

// Has handler take signal. A stop and a continue never run inside each other's handler: a
// continue that came during the stop's hand-back would take the terminal, and the rest of the
// hand-back give it back again.
void Handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGTSTP);
  sigaddset(&action.sa_mask, SIGCONT);
  sigaction(signal, &action, nullptr);
}

// Ctrl-Z: gives the terminal back to the shell, then stops.
void OnStop(int) {
  const int error = errno;
  int taken = Taken;
  if (saved.state.compare_exchange_strong(taken, Stopped)) HandBack();
  std::signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);  // stops the program as soon as this handler returns
  errno = error;
}

// Continued after a stop (or after SIGSTOP, which no handler sees): takes the terminal again and
// has the picture drawn afresh. Once the terminal is being given back, nothing takes it again.
void OnContinue(int) {
  const int error = errno;
  const int state = saved.state.load();
  if (state == Taken || state == Stopped) {
    if (saved.previousStop.sa_handler != SIG_IGN) Handle(SIGTSTP, OnStop);
    Take();
    saved.redraw = true;
  }
  errno = error;
}

// A new size, or the same size again after a quick resize and back: either way the terminal may
// have moved or cut what the picture drew.
void OnResize(int) {
  saved.redraw = true;
}

// Handles signal from now on, unless it is ignored (as nohup ignores SIGHUP): then it stays so.
void Install(int signal, void (*handler)(int), struct sigaction* previous) {
  sigaction(signal, nullptr, previous);
  if (previous->sa_handler != SIG_IGN) Handle(signal, handler);
}

}  // namespace

TerminalMode::TerminalMode(Part part) {
  saved.screen = part == Part::Screen;
  saved.haveSettings = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved.settings) == 0;
  // The keys alone are taken only in the foreground: in the background, changing the settings
  // would stop the program (SIGTTOU), and its keys are the shell's.
  if (!saved.screen && saved.haveSettings && tcgetpgrp(STDIN_FILENO) != getpgrp())
    saved.haveSettings = false;
  if (saved.haveSettings) {
    saved.pictureSettings = saved.settings;
    // Keys are only polled for, never read: without ICANON a single key makes the input
    // readable, without ECHO it does not scribble over the picture. ISIG stays, so Ctrl-C works.
    saved.pictureSettings.c_lflag &= ~(ICANON | ECHO);
    saved.pictureSettings.c_cc[VMIN] = 1;
    saved.pictureSettings.c_cc[VTIME] = 0;
    // The picture places all it writes itself and writes no newline, so the kernel need not look
    // at each of its bytes for one to turn into CR LF: at megabytes a second that scan costs more
    // than the picture. Only where these settings are those of the terminal written to, and only
    // while the picture is up: every message is written after the settings are put back.
    if (saved.screen && OneTerminal()) saved.pictureSettings.c_oflag &= ~OPOST;
  }
  saved.output = -1;
  if (saved.screen) {
    // A second opening of the terminal, whose writes may be non-blocking without making the
    // shell's standard output non-blocking too.
    if (const char* device = ttyname(STDOUT_FILENO))
      saved.output = open(device, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }
  HandleEndingSignals();
  SetGiveBack(GiveBackForGood);
  Install(SIGTSTP, OnStop, &saved.previousStop);
  Install(SIGCONT, OnContinue, &saved.previousContinue);
  if (saved.screen) Install(SIGWINCH, OnResize, &saved.previousResize);
  Take();
}

TerminalMode::~TerminalMode() {
  // Marked first: a continue from now on takes nothing, and an ending signal during the hand-back
  // below finishes it without waiting.
  int taken = Taken;
  if (saved.state.compare_exchange_strong(taken, Leaving)) {
    if (saved.haveSettings) tcsetattr(STDIN_FILENO, TCSANOW, &saved.settings);
    if (saved.screen) {
      char leave[LeaveTextSize];
      WriteAll(leave, LeaveText(leave));
      WriteAll(ClearSequence);
    }
  }
  saved.state = Free;
  saved.pictureEndLength = 0;
  SetGiveBack(nullptr);
  sigaction(SIGTSTP, &saved.previousStop, nullptr);
  sigaction(SIGCONT, &saved.previousContinue, nullptr);
  if (saved.screen) sigaction(SIGWINCH, &saved.previousResize, nullptr);
  if (saved.output >= 0) close(saved.output);
  saved.output = -1;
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

TerminalMode::Writing::Writing() {
  const sigset_t handing = HandingSignals();
  pthread_sigmask(SIG_BLOCK, &handing, &previous_);
}

TerminalMode::Writing::~Writing() {
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

bool TerminalMode::Writing::Taken() const {
  return saved.state.load() == platform::Taken;
}

}  // namespace platform
