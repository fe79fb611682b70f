/*
 * Converts between a PaletteFrame in memory and an 8-bit indexed PNG on disk through libpng. Both
 * directions keep libpng's order of calls: create the structs, set the jump target for errors,
 * attach the stream, handle header and palette, then pass the rows one by one and finish. The
 * writer widens each palette component and the reader shifts it back, so the stored values survive
 * the round trip.
 */
#include "tests/support/png_file.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

bool WriteFramePng(const std::string& path, const PaletteFrame& frame) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With no error callbacks given, libpng reports a failure in a later call by jumping back here,
  // where setjmp then returns non-zero. Both structs are freed by hand; File closes the stream.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, platform::FrameWidth, platform::FrameHeight, 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[platform::PaletteEntries];
  for (int i = 0; i < platform::PaletteEntries; ++i)
    colours[i] = {platform::Widen(frame.palette[i * 3]), platform::Widen(frame.palette[i * 3 + 1]),
                  platform::Widen(frame.palette[i * 3 + 2])};
  png_set_PLTE(png, info, colours, platform::PaletteEntries);
  png_write_info(png, info);
  for (int y = 0; y < platform::FrameHeight; ++y)
    png_write_row(png, frame.pixels.data() + y * platform::FrameWidth);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

std::optional<PaletteFrame> ReadFramePng(const std::string& path) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Created before setjmp, so the pointer does not change between setjmp and a jump back, which
  // would leave its value indeterminate.
  auto frame = std::make_unique<PaletteFrame>();
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  png_init_io(png, file.get());
  png_read_info(png, info);
  png_colorp colours = nullptr;
  int count = 0;
  // Rows are read straight into the frame's pixels, so a row must be exactly FrameWidth bytes,
  // which this width at 8 bits per index gives.
  if (png_get_image_width(png, info) != platform::FrameWidth ||
      png_get_image_height(png, info) != platform::FrameHeight ||
      png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE ||
      png_get_bit_depth(png, info) != 8 || !png_get_PLTE(png, info, &colours, &count) ||
      count != platform::PaletteEntries) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  // Widening keeps the 6-bit value in the upper bits, so it comes back exactly.
  for (int i = 0; i < count; ++i) {
    frame->palette[i * 3] = colours[i].red >> 2;
    frame->palette[i * 3 + 1] = colours[i].green >> 2;
    frame->palette[i * 3 + 2] = colours[i].blue >> 2;
  }
  for (int y = 0; y < platform::FrameHeight; ++y)
    png_read_row(png, frame->pixels.data() + y * platform::FrameWidth, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return *frame;
}
