#include "platform/window/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/capture/png_recorder.h"

namespace platform {

namespace {

// Beyond this many screenshots in one folder the user is told to tidy up.
constexpr int LastNumber = 99999;

}  // namespace

std::string SaveScreenshot(std::string_view program, const FrameBytes& frame,
                           const PaletteBytes& palette) {
  const FrameNamePattern pattern{std::string(program) + "-", ".png", true, 4};
  for (int number = 1; number <= LastNumber; ++number) {
    const std::string name = FrameName(pattern, number);
    // Created only if it does not exist, so no file is ever written over.
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return "screenshot not saved: " + std::string(std::strerror(errno));
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
      const int cause = errno;
      close(fd);
      std::remove(name.c_str());
      return "screenshot not saved: " + std::string(std::strerror(cause));
    }
    errno = 0;
    bool written = WriteFramePng(file, frame, palette);
    int cause = errno;
    if (std::fclose(file) != 0) {
      written = false;
      if (cause == 0) cause = errno;
    }
    if (written) return "saved " + name;
    std::remove(name.c_str());
    return "screenshot not saved: " +
           std::string(cause != 0 ? std::strerror(cause) : "write failed");
  }
  return "screenshot not saved: " + std::string(program) + "-" + std::to_string(LastNumber) +
         ".png is taken";
}

}  // namespace platform
