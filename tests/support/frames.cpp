/*
 * Cuts a raw capture into fixed-size records, palette bytes first and pixels after them, and
 * copies each into a PaletteFrame.
 */
#include "tests/support/frames.h"

#include <cstring>

#include "facts/facts.h"
#include "tests/support/files.h"

std::vector<PaletteFrame> ReadRaw(const std::string& path) {
  const std::string bytes = ReadFileBytes(path);
  // Whole-number division: two and a half records give two frames.
  std::vector<PaletteFrame> frames(bytes.size() / FrameRecordBytes);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const char* record = bytes.data() + i * FrameRecordBytes;
    std::memcpy(frames[i].palette.data(), record, PaletteRecordBytes);
    std::memcpy(frames[i].pixels.data(), record + PaletteRecordBytes, frames[i].pixels.size());
  }
  return frames;
}
