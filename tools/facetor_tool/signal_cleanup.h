// The tool's temporary files and folders removed when a signal ends it (Ctrl-C, kill, a closed
// session), which no destructor does: nothing is left behind in the temporary folder.
#pragma once

#include <signal.h>

#include <string>

namespace tool {

// Installs the remover for SIGINT, SIGTERM and SIGHUP, leaving a signal the tool was started
// ignoring ignored.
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

 private:
  sigset_t previous_;
};

// Forgets the slot's path: it was removed or renamed away.
void KeepOnSignal(int slot);

}  // namespace tool
