#include "platform/terminal/kitty_picture.h"

#include <glib.h>

#include "platform/terminal/enlarged_png.h"
#include "platform/terminal/escapes.h"

namespace platform {

namespace {

// The protocol carries at most this much base64 in one command.
constexpr std::size_t ChunkSize = 4096;

// Appends text as the payload of one or more graphics commands: the first with keys, each ends
// saying whether more follow.
void AppendCommands(std::string& out, const std::string& keys, const std::string& data) {
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(data.data()), data.size());
  const std::string_view payload(encoded);
  for (std::size_t at = 0; at < payload.size() || at == 0; at += ChunkSize) {
    out += "\x1b_G";
    if (at == 0) out += keys + ",";
    out += at + ChunkSize < payload.size() ? "m=1;" : "m=0;";
    out += payload.substr(at, ChunkSize);
    out += "\x1b\\";
  }
  g_free(encoded);
}

}  // namespace

KittyPicture::KittyPicture(Aspect aspect, int fallbackCellWidth, int fallbackCellHeight)
    : TerminalPicture(aspect),
      fallbackCellWidth_(fallbackCellWidth),
      fallbackCellHeight_(fallbackCellHeight) {}

void KittyPicture::Place(const TerminalSize& size, Aspect aspect) {
  placed_ = FitPixels(size, aspect, false, fallbackCellWidth_, fallbackCellHeight_);
  placedAnew_ = true;
}

void KittyPicture::Draw(const FrameBytes& frame, const PaletteBytes& palette, int,
                        std::string& out) {
  if (!placedAnew_ && frame == shown_ && palette == palette_) return;
  placedAnew_ = false;
  shown_ = frame;
  palette_ = palette;
  const std::string png = EncodeEnlargedPng(frame, palette, placed_.across, placed_.down);
  if (png.empty()) return;
  // The same number and placement replace the image shown before, in place; q=2 keeps the
  // terminal from answering, which would come in as keys.
  std::string keys = "a=T,f=100,q=2,C=1,i=" + std::to_string(KittyImageId) + ",p=1";
  keys += ",X=" + std::to_string(placed_.offsetX) + ",Y=" + std::to_string(placed_.offsetY);
  if (placed_.shownWidth < placed_.Width() || placed_.shownHeight < placed_.Height())
    keys +=
        ",w=" + std::to_string(placed_.shownWidth) + ",h=" + std::to_string(placed_.shownHeight);
  AppendCursorTo(out, placed_.row, placed_.column);
  AppendCommands(out, keys, png);
}

}  // namespace platform
