#include "web/browser_loop.h"

#include <emscripten.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "runtime/stop.h"

namespace web {

namespace {

// The refresh rate of the 320x200 mode, and the most passes one animation frame runs: after a
// longer pause (a tab in the background) the picture goes on from where it was.
constexpr double PassesPerSecond = 70;
constexpr int MostPassesPerAnimationFrame = 4;

struct Loop {
  Pass pass = nullptr;
  ShutDown shutDown = nullptr;
  bool paced = true;
  bool running = false;
  bool started = false;  // whether an animation frame has come yet
  double last = 0;       // when the previous animation frame came, in milliseconds
  double owed = 0;       // time not yet run in passes, in milliseconds
};

Loop loop;

EM_JS(int, PageRunsPasses, (), { return Module.facetorUnpaced ? 1 : 0; });

// No more passes, neither from animation frames nor from the test hook.
void StopLoop() {
  if (!loop.running) return;
  loop.running = false;
  emscripten_cancel_main_loop();
}

// Ends the run for good: exit() alone would leave the runtime alive while a main loop exists.
[[noreturn]] void EndRun(int code) {
  emscripten_force_exit(code);
  std::abort();  // not reached
}

// Every stop (a loader message, a run-time error): the console back with the line, then the end.
[[noreturn]] void StopInBrowser(int code, const std::string& line) {
  StopLoop();
  platform::CloseScreen();
  if (!line.empty()) platform::WriteLine(line);
  EndRun(code);
}

// Runs one pass, and after the last one the shut-down and the end of the run.
void RunPass() {
  if (loop.pass()) return;
  StopLoop();
  loop.shutDown();
  EndRun(0);
}

// One animation frame: the passes that the time since the previous one is worth at 70 Hz; the
// first animation frame runs one pass at once.
void AnimationFrame() {
  if (!loop.paced) return;
  const double period = 1000 / PassesPerSecond;
  const double now = emscripten_get_now();
  loop.owed = loop.started ? loop.owed + (now - loop.last) : period;
  loop.started = true;
  loop.last = now;
  int passes = static_cast<int>(std::floor(loop.owed / period));
  if (passes > MostPassesPerAnimationFrame) {
    passes = MostPassesPerAnimationFrame;
    loop.owed = 0;
  } else {
    loop.owed -= passes * period;
  }
  for (int i = 0; i < passes && loop.running; ++i) RunPass();
}

}  // namespace

void Start(std::string_view programName) {
  platform::Start(programName);
  SetStopHandler(StopInBrowser);
}

void RunInBrowser(Pass pass, ShutDown shutDown) {
  loop.pass = pass;
  loop.shutDown = shutDown;
  loop.paced = PageRunsPasses() == 0;
  loop.running = true;
  // Frame rate 0: the browser's animation frames; simulating an infinite loop leaves main here.
  emscripten_set_main_loop(AnimationFrame, 0, 1);
  std::abort();  // not reached
}

}  // namespace web

// The test hook: runs up to count passes at once, each presenting its frame; the run may end
// during them, as the key test decides.
extern "C" EMSCRIPTEN_KEEPALIVE void web_run_passes(int count) {
  for (int i = 0; i < count && web::loop.running; ++i) web::RunPass();
}

// Stops the loop of a run that the page leaves for another, without its shut-down, and lets go
// of the page's events, so that nothing keeps the instance alive.
extern "C" EMSCRIPTEN_KEEPALIVE void web_abandon() {
  web::StopLoop();
  platform::CloseScreen();
}
