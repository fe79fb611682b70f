#include "platform/window/screenshot.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/capture/png_recorder.h"
#include "platform/printable.h"
#include "platform/window/save_folder.h"

namespace platform {

namespace {

// Writes the PNG into the file just made; gives the cause when not all of it got there.
std::string WritePng(NewFile& made, const FrameBytes& frame, const PaletteBytes& palette) {
  const int fd = made.Release();
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    const int cause = errno;
    close(fd);
    return std::strerror(cause);
  }
  errno = 0;
  bool written = WriteFramePng(file, frame, palette);
  int cause = errno;
  if (std::fclose(file) != 0) {
    written = false;
    if (cause == 0) cause = errno;
  }
  if (written) return {};
  return cause != 0 ? std::strerror(cause) : "write failed";
}

}  // namespace

SaveReport SaveScreenshot(std::string_view program, const FrameBytes& frame,
                          const PaletteBytes& palette) {
  const Placed placed = SaveInFirstFolder(
      program, ".png", [&](NewFile& made) { return WritePng(made, frame, palette); });
  if (placed.path.empty()) {
    const std::string line = "screenshot not saved: " + placed.refusals;
    return {line, line};
  }
  const std::string path = Printable(placed.path);
  std::string line = "screenshot saved as " + path;
  if (!placed.refusals.empty()) line += " (" + placed.refusals + ")";
  return {"saved " + path, line};
}

}  // namespace platform
