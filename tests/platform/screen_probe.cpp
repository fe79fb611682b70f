// screen_probe: shows the probe's colour bands through the platform until a key is pressed, then
// writes one line. With the argument "moving" the bands scroll a pixel each frame.
#include <string_view>

#include "platform/platform.h"
#include "tests/platform/probe_pattern.h"

int main(int argc, char** argv) {
  const bool moving = argc > 1 && std::string_view(argv[1]) == "moving";
  platform::Start("screen_probe");
  platform::OpenScreen();
  const platform::PaletteBytes palette = ProbePalette();
  platform::FrameBytes frame = ProbeFrame();
  int shift = 0;
  do {
    if (moving) frame = ProbeFrame(shift++ % platform::FrameWidth);
    platform::WaitRetrace();
    platform::ShowFrame(frame, palette);
  } while (!platform::KeyPending());
  platform::CloseScreen();
  platform::WriteLine("probe done");
  return 0;
}
