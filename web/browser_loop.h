// The frame loop of a program in a web page: the browser calls back once per animation frame,
// and each call runs as many of the program's passes as the 70 Hz of the 320x200 mode asks for.
#pragma once

#include <string_view>

namespace web {

// One pass of the program's frame loop: draw, wait for the retrace, present, clear; false when
// the key test says to leave the loop.
using Pass = bool (*)();

// What the program does after its loop: free, close the display, the credits.
using ShutDown = void (*)();

// Starts the platform as platform::Start does, and makes every stop end the page's run: the
// loop stops, the console comes back with the stop's line, and the page hears the exit code.
void Start(std::string_view programName);

// Hands the loop to the browser and returns into it; the run ends, with exit code 0, after the
// pass that returns false and then shutDown. When the page asks for unpaced passes
// (Module.facetorUnpaced) no pass runs by itself: the page's test hook runs them, a
// given number at a time, through web_run_passes.
[[noreturn]] void RunInBrowser(Pass pass, ShutDown shutDown);

}  // namespace web
