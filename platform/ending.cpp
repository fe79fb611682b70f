#include "platform/ending.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace platform {

namespace {

constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};

// Read and changed by the handlers, on any thread: lock-free atomics only.
std::atomic<void (*)()> giveBack = nullptr;
std::atomic<int> holding = 0;
std::atomic<int> noted = 0;
static_assert(std::atomic<void (*)()>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the handlers may only touch lock-free atomics");

// The signals a capture may hold off: the ones that ask a program to end. SIGQUIT asks for a
// core dump of the program as it stands, SIGABRT comes from the program itself.
bool Holdable(int signal) {
  return signal == SIGINT || signal == SIGTERM || signal == SIGHUP;
}

// Puts the signal's default action back, so that raising it ends the program.
void SetDefault(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

// The bound after a held signal has passed: the signal ends the program now.
void OnBound(int) {
  if (const int signal = noted.load()) {
    SetDefault(signal);
    raise(signal);
  }
}

// Gives the terminal back, then ends the program, or notes the signal while endings are held.
void OnEndingSignal(int signal) {
  const int error = errno;
  if (void (*hook)() = giveBack.load()) hook();
  if (Holdable(signal) && holding.load() > 0) {
    int none = 0;
    if (noted.compare_exchange_strong(none, signal)) {
      struct sigaction bound {};
      bound.sa_handler = OnBound;
      sigemptyset(&bound.sa_mask);
      sigaction(SIGALRM, &bound, nullptr);
      alarm(static_cast<unsigned>(EndingBound.count()));
    }
    errno = error;
    return;
  }
  SetDefault(signal);
  // Installed with SA_NODEFER: the signal is not blocked here, and its default action ends the
  // program before raise returns.
  raise(signal);
  errno = error;
}

}  // namespace

void HandleEndingSignals() {
  static bool handled = false;
  if (handled) return;
  handled = true;
  for (int signal : EndingSignals) {
    struct sigaction previous {};
    sigaction(signal, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    // SA_RESTART: a held signal must not fail a write it interrupts, nor a library's read.
    action.sa_flags = SA_NODEFER | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
}

void SetGiveBack(void (*hook)()) {
  giveBack = hook;
}

void HoldEndings(bool hold) {
  holding += hold ? 1 : -1;
}

int EndingSignal() {
  return noted.load();
}

void EndBySignal(int signal) {
  SetDefault(signal);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  std::_Exit(128 + signal);  // not reached: every ending signal's default action ends the program
}

}  // namespace platform
