/*
 * Turns captured GIF and PNG files into palette indices plus 8-bit colours, the form in which
 * tests can compare them with frames. ReadGif loads the whole file through giflib and copies its
 * frames out, giving up the animation at the first frame that does not fill the screen. ReadPng
 * owns the file handle and the picture, while DecodePng does the libpng work and fills that
 * picture in. Widened brings a 6-bit palette to the same colour layout.
 */
#include "tests/platform/decode.h"

#include <gif_lib.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

Colours Widened(const platform::PaletteBytes& palette) {
  Colours colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = platform::Widen(palette[i]);
  return colours;
}

std::optional<GifAnimation> ReadGif(const std::string& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return std::nullopt;
  std::optional<GifAnimation> animation;
  if (DGifSlurp(gif) == GIF_OK) {
    animation.emplace();
    animation->width = gif->SWidth;
    animation->height = gif->SHeight;
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& image = gif->SavedImages[i];
      // giflib keeps each data sub-block as an entry of its own, so the loop data is the entry
      // after the name; stopping one short keeps e + 1 in range.
      for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
        const ExtensionBlock& block = image.ExtensionBlocks[e];
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
            std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0) {
          const ExtensionBlock& loop = image.ExtensionBlocks[e + 1];
          // A 1, then a 16-bit count, low byte first, where 0 means endless: 1, 5, 0 would be five
          // loops and gives false.
          animation->loopsForever =
              loop.ByteCount == 3 && loop.Bytes[0] == 1 && loop.Bytes[1] == 0 && loop.Bytes[2] == 0;
        }
      }
      const ColorMapObject* map =
          image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
      // These checks come before the copy below, which takes a full frame of bytes in one run.
      if (image.ImageDesc.Left != 0 || image.ImageDesc.Top != 0 ||
          image.ImageDesc.Width != platform::FrameWidth ||
          image.ImageDesc.Height != platform::FrameHeight || map == nullptr ||
          image.ImageDesc.Interlace) {
        animation.reset();
        break;
      }
      GifFrame frame;
      std::memcpy(frame.pixels.data(), image.RasterBits, frame.pixels.size());
      // A map with fewer entries leaves the remaining colours black; entry 2 fills bytes 6, 7 and
      // 8.
      for (int c = 0; c < map->ColorCount && c < platform::PaletteEntries; ++c) {
        frame.colours[c * 3] = map->Colors[c].Red;
        frame.colours[c * 3 + 1] = map->Colors[c].Green;
        frame.colours[c * 3 + 2] = map->Colors[c].Blue;
      }
      GraphicsControlBlock control;
      if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) frame.delay = control.DelayTime;
      animation->frames.push_back(frame);
    }
  }
  DGifCloseFile(gif, &error);
  return animation;
}

namespace {

// libpng reports errors by a long jump; nothing with a destructor lives in this function.
bool DecodePng(std::FILE* file, PngPicture& picture) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // setjmp gives 0 at first; a later libpng error comes back here with another value, and both
  // structures are freed.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  picture.width = static_cast<int>(png_get_image_width(png, info));
  picture.height = static_cast<int>(png_get_image_height(png, info));
  picture.indexed =
      png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8;
  if (picture.width != platform::FrameWidth || picture.height != platform::FrameHeight ||
      !picture.indexed || png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
    png_destroy_read_struct(&png, &info, nullptr);
    // A picture of the right size that is not 8-bit paletted still counts as decoded, with indexed
    // false and its pixels left at zero.
    return picture.width == platform::FrameWidth && picture.height == platform::FrameHeight;
  }
  png_colorp palette = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &palette, &count) == PNG_INFO_PLTE) {
    picture.paletteSize = count;
    for (int i = 0; i < count && i < platform::PaletteEntries; ++i) {
      picture.colours[i * 3] = palette[i].red;
      picture.colours[i * 3 + 1] = palette[i].green;
      picture.colours[i * 3 + 2] = palette[i].blue;
    }
  }
  for (int y = 0; y < platform::FrameHeight; ++y)
    png_read_row(png, picture.pixels.data() + y * platform::FrameWidth, nullptr);
  // Reading on to the end makes a file cut off after its last row fail too.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

std::optional<PngPicture> ReadPng(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  PngPicture picture;
  const bool decoded = DecodePng(file, picture);
  // Errors inside libpng end in DecodePng's own return, so the file is closed either way.
  std::fclose(file);
  if (!decoded) return std::nullopt;
  return picture;
}
