#include "tools/facetor_tool/signal_cleanup.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace tool {

namespace {

// The signals that end the tool and remove its temporaries first: every one that ends a
// process by default and can be caught, from Ctrl-C, Ctrl-\, kill and a closed session to a
// reader of its output that went away and the limits of `ulimit -t` and `timeout -s`.
constexpr int Removing[] = {SIGINT,  SIGTERM, SIGHUP,  SIGPIPE,   SIGQUIT, SIGALRM,
                            SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};

// A handful: the view's file, a candidate, the programs' run folder, OUT's temporary file.
constexpr int Slots = 8;
char paths[Slots][PATH_MAX];
volatile sig_atomic_t used[Slots];

// The programs started to check a file: one per showing, a few more to spare.
constexpr int ChildSlots = 8;
volatile sig_atomic_t children[ChildSlots];  // a pid, or 0

// Empties the folder open as fd and closes it, with only calls a signal handler may make; the
// tool's folders hold one level of folders of files, and depth bounds what it follows.
void Empty(int fd, int depth) {
  alignas(8) char buffer[4096];
  for (long size; (size = syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0;) {
    for (long at = 0; at < size;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += entry->d_reclen;
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      if (unlinkat(fd, name, 0) == 0 || depth == 0) continue;
      const int inner = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (inner < 0) continue;
      Empty(inner, depth - 1);
      unlinkat(fd, name, AT_REMOVEDIR);
    }
  }
  close(fd);
}

// Kills the noted programs, waits for them so that none writes into a folder being emptied,
// removes what is noted, then ends the tool by the signal as it would have ended.
void RemoveAndEnd(int signal) {
  for (int slot = 0; slot < ChildSlots; ++slot)
    if (children[slot] > 0) kill(static_cast<pid_t>(children[slot]), SIGKILL);
  for (int slot = 0; slot < ChildSlots; ++slot) {
    if (children[slot] <= 0) continue;
    while (waitpid(static_cast<pid_t>(children[slot]), nullptr, 0) < 0 && errno == EINTR) {
    }
    children[slot] = 0;
  }
  for (int slot = 0; slot < Slots; ++slot) {
    if (!used[slot]) continue;
    if (unlink(paths[slot]) == 0) continue;
    const int fd = open(paths[slot], O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    Empty(fd, 2);
    rmdir(paths[slot]);
  }
  std::signal(signal, SIG_DFL);
  raise(signal);
}

}  // namespace

void RemoveTemporariesOnSignal() {
  for (int signal : Removing) {
    struct sigaction previous {};
    sigaction(signal, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) continue;
    struct sigaction remove {};
    remove.sa_handler = RemoveAndEnd;
    sigemptyset(&remove.sa_mask);
    for (int other : Removing) sigaddset(&remove.sa_mask, other);
    sigaction(signal, &remove, nullptr);
  }
}

int RemoveOnSignal(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int slot = 0; slot < Slots; ++slot) {
    if (used[slot]) continue;
    std::memcpy(paths[slot], path.c_str(), path.size() + 1);
    used[slot] = 1;
    return slot;
  }
  return -1;
}

SignalsHeld::SignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal : Removing) sigaddset(&held, signal);
  sigprocmask(SIG_BLOCK, &held, &previous_);
}

SignalsHeld::~SignalsHeld() {
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

void SignalsHeld::ReleaseInChild() const {
  for (int signal : Removing) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    if (now.sa_handler != RemoveAndEnd) continue;
    now.sa_handler = SIG_DFL;
    sigaction(signal, &now, nullptr);
  }
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

void KeepOnSignal(int slot) {
  if (slot >= 0 && slot < Slots) used[slot] = 0;
}

int KillOnSignal(pid_t pid) {
  for (int slot = 0; slot < ChildSlots; ++slot) {
    if (children[slot] != 0) continue;
    children[slot] = pid;
    return slot;
  }
  return -1;
}

void ForgetOnSignal(int slot) {
  if (slot >= 0 && slot < ChildSlots) children[slot] = 0;
}

}  // namespace tool
