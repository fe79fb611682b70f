// The null platform, for the engine's own tests and the fuzz targets: no screen, no terminal, no
// capture and no library; frames go nowhere, the retrace does not wait and no key is ever
// pending. The console's lines still reach standard output, where the tests read them.
#include <cstdio>

#include "platform/platform.h"

namespace platform {

void Start(std::string_view, std::string_view) {}

void OpenScreen() {}

void ShowFrame(const FrameBytes&, const PaletteBytes&) {}

void WaitRetrace() {}

bool KeyPending() {
  return false;
}

void CloseScreen() {}

void WriteLine(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace platform
