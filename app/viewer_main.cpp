// The viewers as programs: start-up, the frame loop until a key is pending, shut-down.
#include <string>

#include "app/hints.h"
#include "app/viewer.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  const std::string invoked = argc > 0 ? std::string(argv[0]) : "facetor";
  const hints::Start start{invoked.substr(invoked.find_last_of('/') + 1), invoked,
                           argc > 1 ? argv[1] : ""};
  platform::Start(start.program, start.argument);
  {
    // A refusal of the loader ends the program in here; the hints follow its line.
    const hints::OnRefusal hints(start, hints::ViewerRefusal);
    if (!ViewerStartUp(start.argument)) return 0;
  }
  // The key test ends each pass, so one frame is shown even with a key waiting at start-up.
  while (ViewerPass()) {
  }
  ViewerShutDown();
  return 0;
}
