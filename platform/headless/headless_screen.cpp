#include "platform/headless/headless_screen.h"

#include <poll.h>
#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace platform {

namespace {

#ifdef __EMSCRIPTEN__
// Under node, whose modules' poll() knows nothing of standard input, the runner (web/node/run.js)
// answers; without it the input counts as at its end.
EM_JS(int, InputReadable, (),
      { return Module.facetorInputReadable ? Module.facetorInputReadable() : 1; });
#else
// Readable standard input, data or end of file; nothing is read.
bool InputReadable() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  return poll(&input, 1, 0) > 0 && (input.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL));
}
#endif

class HeadlessScreen final : public Screen {
 public:
  explicit HeadlessScreen(bool watchInput) : watchInput_(watchInput) {}

  void Present(const FrameBytes&, const PaletteBytes&) override {}

  // Frames run as fast as they are made.
  void WaitRetrace() override {}

  // Readable standard input, data or end of file, counts as a pending key.
  bool KeyPending() override { return watchInput_ && InputReadable(); }

 private:
  bool watchInput_;
};

}  // namespace

std::unique_ptr<Screen> OpenHeadlessScreen(bool watchInput) {
  return std::make_unique<HeadlessScreen>(watchInput);
}

}  // namespace platform
