// facetor_demo as a program: start-up, the frame loop until a key is pending, shut-down. The demo
// ignores its arguments.
#include <string>

#include "app/demo.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  const std::string program = argc > 0 ? std::string(argv[0]) : "facetor_demo";
  platform::Start(program.substr(program.find_last_of('/') + 1));
  DemoStartUp();
  // The key test ends each pass, so one frame is shown even with a key waiting at start-up.
  while (DemoPass()) {
  }
  DemoShutDown();
  return 0;
}
