// The signals that end a run from outside (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT), handled
// one way for the whole run: the terminal given back at once, then the end, which waits for the
// capture's frame to be whole when a capture is being written.
#pragma once

#include <chrono>

namespace platform {

// How long after an ending signal a held end waits for the program to get to a whole frame.
inline constexpr std::chrono::seconds EndingBound{3};

// Handles the ending signals from now on, but not one ignored at the start (as nohup ignores
// SIGHUP): it stays ignored. Each first calls the give-back (SetGiveBack), then ends the program
// as the signal would have, unless endings are held. Calling it again changes nothing.
void HandleEndingSignals();

// Sets the function the handlers call first to give the terminal back; null for none. It runs in
// a signal handler, on whichever thread the signal reaches, so it may make async-signal-safe
// calls only.
void SetGiveBack(void (*giveBack)());

// While held, SIGINT, SIGTERM and SIGHUP do not end the program at once: the first one is noted
// (EndingSignal tells it) for the program to end by itself as soon as what it writes is whole.
// If it has not ended EndingBound after the signal (a write that waits on a pipe nobody reads),
// the signal ends it then. Holds nest, one for each file being written (the capture, a recording
// of the window's): each HoldEndings(true) is undone by one HoldEndings(false).
void HoldEndings(bool hold);

// The ending signal noted while endings were held; 0 when none came.
int EndingSignal();

// Ends the program as the signal would have, by its default action.
[[noreturn]] void EndBySignal(int signal);

}  // namespace platform
