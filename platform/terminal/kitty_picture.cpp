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
// Up filter turns into zeros), and finding longer matches would cost many times the time.
constexpr int Strategy = Z_RLE;
constexpr int Level = 6;

// The frame row enlarged across, one byte (or three, for RGB) a pixel.
void EnlargeRow(const std::uint8_t* row, int across, const std::uint8_t* colours, int bytes,
                std::vector<std::uint8_t>& out) {
  out.resize(static_cast<std::size_t>(FrameWidth) * across * bytes);
  std::uint8_t* to = out.data();
  for (int x = 0; x < FrameWidth; ++x) {
    const std::uint8_t* pixel = bytes == 1 ? &row[x] : &colours[row[x] * 3];
    for (int i = 0; i < across; ++i) to = std::copy(pixel, pixel + bytes, to);
  }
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
  png_set_compression_level(png, Level);
  png_write_info(png, info);
  for (int y = 0; y < FrameHeight; ++y) {
    EnlargeRow(frame.data() + y * FrameWidth, across, nullptr, 1, row);
    for (int i = 0; i < down; ++i) png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return encoded;
}

std::string EncodeCompressedRgb(const FrameBytes& frame, const PaletteBytes& palette, int across,
                                int down) {
  std::array<std::uint8_t, PaletteEntries * 3> colours;
  for (int i = 0; i < PaletteEntries * 3; ++i) colours[i] = Widen(palette[i]);
  z_stream stream{};
  if (deflateInit2(&stream, Level, Z_DEFLATED, 15, 8, Strategy) != Z_OK) return {};
  std::string encoded;
  std::array<char, 16384> buffer;
  std::vector<std::uint8_t> row;
  const int rows = FrameHeight * down;
  for (int y = 0; y < rows; ++y) {
    if (y % down == 0)
      EnlargeRow(frame.data() + y / down * FrameWidth, across, colours.data(), 3, row);
    stream.next_in = row.data();
    stream.avail_in = static_cast<uInt>(row.size());
    const int flush = y + 1 == rows ? Z_FINISH : Z_NO_FLUSH;
    int result;
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
      stream.avail_out = buffer.size();
      result = deflate(&stream, flush);
      encoded.append(buffer.data(), buffer.size() - stream.avail_out);
    } while (stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
  }
  deflateEnd(&stream);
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
  const std::string rgb = EncodeCompressedRgb(frame, palette, placed_.across, placed_.down);
  // The same number and placement replace the image shown before, in place.
  std::string keys = "a=T,q=2,C=1,i=4242,p=1";
  if (!png.empty() && (rgb.empty() || png.size() <= rgb.size())) {
    keys += ",f=100";
  } else {
    keys +=
        ",f=24,o=z,s=" + std::to_string(placed_.Width()) + ",v=" + std::to_string(placed_.Height());
  }
  keys += ",X=" + std::to_string(placed_.offsetX) + ",Y=" + std::to_string(placed_.offsetY);
  if (placed_.shownWidth < placed_.Width() || placed_.shownHeight < placed_.Height())
    keys +=
        ",w=" + std::to_string(placed_.shownWidth) + ",h=" + std::to_string(placed_.shownHeight);
  AppendCursorTo(out, placed_.row, placed_.column);
  AppendCommands(out, keys, png.size() <= rgb.size() || rgb.empty() ? png : rgb);
}

}  // namespace platform
