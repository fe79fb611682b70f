// The viewers as programs: start-up, the frame loop until a key is pending, shut-down.
#include <string>

#include "app/viewer.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  const std::string program = argc > 0 ? std::string(argv[0]) : "facetor";
  platform::Start(program.substr(program.find_last_of('/') + 1));
  if (!ViewerStartUp(argc > 1 ? argv[1] : "")) return 0;
  // The key test ends each pass, so one frame is shown even with a key waiting at start-up.
  while (ViewerPass()) {
  }
  ViewerShutDown();
  return 0;
}
