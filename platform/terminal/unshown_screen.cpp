#include "platform/terminal/unshown_screen.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

#include "platform/pacer.h"
#include "platform/terminal/terminal_mode.h"

namespace platform {

namespace {

class UnshownScreen final : public Screen {
 public:
  // Takes the keys of the terminal on standard input, if it is one, so that one key, not a line,
  // ends the run.
  UnshownScreen(bool watchInput, std::string programName, std::string why)
      : watchInput_(watchInput), programName_(std::move(programName)), why_(std::move(why)) {
    if (watchInput_ && isatty(STDIN_FILENO)) keys_.emplace(TerminalMode::Part::Keys);
  }

  // Nothing is shown; the first frame has the reason told.
  void Present(const FrameBytes&, const PaletteBytes&) override {
    if (told_) return;
    told_ = true;
    std::fprintf(stderr, "%s: %s%s\n", programName_.c_str(), why_.c_str(),
                 keys_ ? "; any key ends it" : "");
    std::fflush(stderr);
  }

  void WaitRetrace() override { pacer_.WaitNextTick(); }

  // Input waiting on standard input, data or its end, is a pending key; it is left there for the
  // shell.
  bool KeyPending() override {
    if (!watchInput_) return false;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, 0) > 0 && (input.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL));
  }

 private:
  bool watchInput_;
  std::string programName_;
  std::string why_;
  bool told_ = false;
  std::optional<TerminalMode> keys_;
  RetracePacer pacer_;
};

}  // namespace

std::unique_ptr<Screen> OpenUnshownScreen(bool watchInput, std::string programName,
                                          std::string why) {
  return std::make_unique<UnshownScreen>(watchInput, std::move(programName), std::move(why));
}

}  // namespace platform
