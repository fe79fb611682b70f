#include "platform/terminal/kitty_picture.h"

#include <glib.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <csetjmp>

#include "platform/terminal/escapes.h"

namespace platform {

namespace {

// The protocol carries at most this much base64 in one command.
constexpr std::size_t ChunkSize = 4096;

// Run-length matches only: the enlarged rows repeat byte after byte and row after row (which the
// Up filter turns into zeros), and looking for other matches finds little more.
constexpr int Strategy = Z_RLE;

// The frame row enlarged across.
void EnlargeRow(const std::uint8_t* row, int across, std::vector<std::uint8_t>& out) {
  out.resize(static_cast<std::size_t>(FrameWidth) * across);
  std::uint8_t* to = out.data();
  for (int x = 0; x < FrameWidth; ++x) to = std::fill_n(to, across, row[x]);
}

// Appends what libpng writes to the string it was given.
void AppendPng(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), length);
}

// A failure of libpng (memory only, for a picture this plain) jumps back out of the encoding.
void PngFailed(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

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

std::string EncodeIndexedPng(const FrameBytes& frame, const PaletteBytes& palette, int across,
                             int down) {
  std::string encoded;
  const int entries = *std::max_element(frame.begin(), frame.end()) + 1;
  std::array<png_color, PaletteEntries> colours;
  for (int i = 0; i < entries; ++i)
    colours[i] = {Widen(palette[i * 3]), Widen(palette[i * 3 + 1]), Widen(palette[i * 3 + 2])};
  std::vector<std::uint8_t> row;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &encoded, AppendPng, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(FrameWidth * across),
               static_cast<png_uint_32>(FrameHeight * down), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, colours.data(), entries);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_compression_strategy(png, Strategy);
  png_write_info(png, info);
  for (int y = 0; y < FrameHeight; ++y) {
    EnlargeRow(frame.data() + y * FrameWidth, across, row);
    for (int i = 0; i < down; ++i) png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return encoded;
}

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
  const std::string png = EncodeIndexedPng(frame, palette, placed_.across, placed_.down);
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
