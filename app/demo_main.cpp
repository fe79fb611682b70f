// facetor_demo as a program: start-up, the frame loop until a key is pending, shut-down. The demo
// ignores its arguments; --help and --version are answered after its own lines.
#include <string>

#include "app/demo.h"
#include "app/hints.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  const std::string invoked = argc > 0 ? std::string(argv[0]) : "facetor_demo";
  const hints::Start start{invoked.substr(invoked.find_last_of('/') + 1), invoked,
                           argc > 1 ? argv[1] : ""};
  platform::Start(start.program);
  {
    // A refusal of the loader ends the program in here; the hints follow its line.
    const hints::OnRefusal hints(start, hints::DemoRefusal);
    DemoStartUp();
  }
  // The key test ends each pass, so one frame is shown even with a key waiting at start-up.
  while (DemoPass()) {
  }
  DemoShutDown();
  hints::Write(hints::Asked(start));
  return 0;
}
