#include "platform/headless/headless_screen.h"

#include <poll.h>
#include <unistd.h>

namespace platform {

namespace {

class HeadlessScreen final : public Screen {
 public:
  explicit HeadlessScreen(bool watchInput) : watchInput_(watchInput) {}

  void Present(const FrameBytes&, const PaletteBytes&) override {}

  // Frames run as fast as they are made.
  void WaitRetrace() override {}

  // Readable standard input, data or end of file, counts as a pending key; nothing is read.
  bool KeyPending() override {
    if (!watchInput_) return false;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, 0) > 0 && (input.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL));
  }

 private:
  bool watchInput_;
};

}  // namespace

std::unique_ptr<Screen> OpenHeadlessScreen(bool watchInput) {
  return std::make_unique<HeadlessScreen>(watchInput);
}

}  // namespace platform
