// The tool's temporary files and folders removed when a signal ends it (Ctrl-C, kill, a closed
// session), which no destructor does: nothing is left behind in the temporary folder, and no
// program it started to check a file runs on writing into it.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>

namespace tool {

// Installs the remover for every signal that would end the tool and can be caught, leaving a signal
// the tool was started ignoring ignored.
void RemoveTemporariesOnSignal();

// Notes a temporary file or folder (with everything in it) to remove on such a signal; gives
// its slot, or -1 when the table is full.
int RemoveOnSignal(const std::string& path);

// Holds back the remover's signals for as long as it lives, so that a temporary made and noted
// in its lifetime is never made without being noted.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
  // In a child forked while held, before it starts another program: the signals as the tool
  // was started with them, handled by default (or ignored) and no longer held.
  void ReleaseInChild() const;

 private:
  sigset_t previous_;
};

// Forgets the slot's path: it was removed or renamed away.
void KeepOnSignal(int slot);

// Notes a started program to kill, and wait for, before the temporaries go on such a signal;
// gives its slot, or -1 when the table is full. Call it with the signals held from before the
// fork, so that no signal comes between.
int KillOnSignal(pid_t pid);

// Forgets the slot's program: it was waited for. Call it with the signals held, together with
// the wait, so that the handler never kills a number the system has given again.
void ForgetOnSignal(int slot);

}  // namespace tool
