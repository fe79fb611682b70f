/*
 * Turns captured terminal output back into pictures that a test can compare with a frame.
 * DrawSixels and KittyImages walk the text from one escape to the next, and both use CursorMove to
 * track the cell where the next image goes. Sixel images are painted in order onto a canvas the
 * caller keeps, so later ones overlay earlier ones, while kitty images come back as separate RGB
 * buffers. ShowsFrameAt then checks such a buffer, or any other packed RGB picture, against a
 * frame and its palette.
 */
#include "tests/platform/pixel_decode.h"

#include <glib.h>
#include <png.h>
#include <sixel.h>

#include <cstdlib>

namespace {

// Reads a cursor move "ESC [ row ; column H" at text, 0-based; false when there is none.
bool CursorMove(std::string_view text, int& row, int& column) {
  // On false, row and column keep their values, so the callers can try every escape here first and
  // still hold the last known position.
  if (!text.starts_with("\x1b[")) return false;
  std::size_t i = 2;
  int numbers[2] = {0, 0}, count = 0;
  for (; i < text.size() && count < 2; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      numbers[count] = numbers[count] * 10 + (c - '0');
    } else if (c == ';') {
      ++count;
    } else {
      break;
    }
  }
  if (i >= text.size() || text[i] != 'H') return false;
  // Terminals count from 1 and read a missing or zero number as 1: "3;5H" gives 2, 4 and a bare
  // "H" gives 0, 0.
  row = std::max(numbers[0], 1) - 1;
  column = std::max(numbers[1], 1) - 1;
  return true;
}

}  // namespace

int DrawSixels(std::string_view text, SixelCanvas& canvas,
               const std::function<void(const std::vector<int>&)>& drawn) {
  int row = 0, column = 0, images = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\x1b') continue;
    if (CursorMove(text.substr(at), row, column)) continue;
    if (text.compare(at, 2, "\x1bP") != 0) continue;
    const std::size_t end = text.find("\x1b\\", at);
    // An image cut off before its terminator ends the walk and is not counted.
    if (end == std::string_view::npos) break;
    std::string image(text.substr(at, end + 2 - at));
    unsigned char* pixels = nullptr;
    unsigned char* palette = nullptr;
    int width = 0, height = 0, colours = 0;
    if (sixel_decode_raw(reinterpret_cast<unsigned char*>(image.data()), int(image.size()), &pixels,
                         &width, &height, &palette, &colours, nullptr) != SIXEL_OK)
      return -1;
    // The registers the image defines itself, "#n;2;r;g;b", from its own text.
    std::vector<int> defined(256, 0);
    // A number followed by ';' defines a register, as in "#5;2;100;0;0"; a plain "#5" only selects
    // one and leaves its mark at 0.
    for (std::size_t i = image.find('#'); i != std::string::npos; i = image.find('#', i + 1)) {
      char* after = nullptr;
      const long n = std::strtol(image.c_str() + i + 1, &after, 10);
      if (*after == ';' && n >= 0 && n < 256) defined[n] = 1;
    }
    // Registers this image merely selects keep the colour an earlier image gave them.
    for (int n = 0; n < 256 && n < colours; ++n) {
      if (defined[n])
        canvas.colours[n] = palette[n * 3] << 16 | palette[n * 3 + 1] << 8 | palette[n * 3 + 2];
    }
    // The cursor's cell becomes a pixel: column 4 with cells 8 wide starts at x 32. What reaches
    // past the right or bottom edge is clipped.
    const int left = column * canvas.cellWidth, top = row * canvas.cellHeight;
    for (int y = 0; y < height && top + y < canvas.height; ++y) {
      for (int x = 0; x < width && left + x < canvas.width; ++x)
        canvas.registers[std::size_t(top + y) * canvas.width + left + x] =
            pixels[std::size_t(y) * width + x];
    }
    free(pixels);
    free(palette);
    ++images;
    if (drawn) drawn(defined);
    // The terminator is two bytes; the loop's own step passes the second.
    at = end + 1;
  }
  return images;
}

std::string KeyValue(const std::string& keys, const std::string& key) {
  std::size_t at = 0;
  while (at <= keys.size()) {
    const std::size_t end = std::min(keys.find(',', at), keys.size());
    const std::string pair = keys.substr(at, end - at);
    // The match must start the item, so "i" does not find "xi=5".
    if (pair.rfind(key + "=", 0) == 0) return pair.substr(key.size() + 1);
    at = end + 1;
  }
  return {};
}

std::vector<KittyImage> KittyImages(std::string_view text, int* deletionsAfter) {
  std::vector<KittyImage> images;
  int row = 0, column = 0, deletions = 0;
  std::string payload;
  KittyImage image;
  bool inImage = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\x1b') continue;
    if (CursorMove(text.substr(at), row, column)) continue;
    if (text.compare(at, 3, "\x1b_G") != 0) continue;
    const std::size_t end = text.find("\x1b\\", at);
    if (end == std::string_view::npos) break;
    const std::string command(text.substr(at + 3, end - at - 3));
    at = end + 1;
    const std::size_t semicolon = command.find(';');
    const std::string keys = command.substr(0, semicolon);
    if (KeyValue(keys, "a") == "q") continue;  // the query the program starts with
    if (KeyValue(keys, "a") == "d") {
      ++deletions;
      continue;
    }
    // A picture may come in several commands. Its keys and cursor cell are taken from the first,
    // since the later ones may carry little but "m".
    if (!inImage) {
      image = KittyImage{keys, row, column};
      payload.clear();
      inImage = true;
    }
    if (semicolon != std::string::npos) payload += command.substr(semicolon + 1);
    // "m=1" announces more data, so the payload is decoded only once a command comes without it.
    if (KeyValue(keys, "m") == "1") continue;
    inImage = false;
    // Starting again at each finished image leaves only the deletions that follow the last one.
    deletions = 0;
    gsize size = 0;
    guchar* png = g_base64_decode(payload.c_str(), &size);
    png_image decoded{};
    decoded.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&decoded, png, size) != 0) {
      decoded.format = PNG_FORMAT_RGB;
      image.width = int(decoded.width);
      image.height = int(decoded.height);
      image.rgb.resize(PNG_IMAGE_SIZE(decoded));
      // The row stride 0 packs rows without padding, three bytes a pixel, as ShowsFrameAt expects.
      // An image that fails to decode is still listed, with rgb empty.
      if (png_image_finish_read(&decoded, nullptr, image.rgb.data(), 0, nullptr) == 0)
        image.rgb.clear();
    }
    png_image_free(&decoded);
    g_free(png);
    images.push_back(image);
  }
  if (deletionsAfter != nullptr) *deletionsAfter = deletions;
  return images;
}

bool ShowsFrameAt(const std::vector<std::uint8_t>& rgb, int width, int left, int top, int across,
                  int down, const platform::FrameBytes& frame,
                  const platform::PaletteBytes& palette, int tolerance) {
  // The height follows from the buffer's size, so width must be above zero.
  const int height = int(rgb.size() / 3 / width);
  if (left < 0 || top < 0 || left + platform::FrameWidth * across > width ||
      top + platform::FrameHeight * down > height)
    return false;
  for (int y = 0; y < platform::FrameHeight * down; ++y) {
    for (int x = 0; x < platform::FrameWidth * across; ++x) {
      // Integer division maps each enlarged pixel to its source: with across 3 and down 2, the
      // pixel at x 7, y 5 must show frame pixel 2, 2.
      const int index = frame[(y / down) * platform::FrameWidth + x / across];
      const std::uint8_t* pixel = &rgb[(std::size_t(top + y) * width + left + x) * 3];
      for (int c = 0; c < 3; ++c) {
        if (std::abs(int(pixel[c]) - int(platform::Widen(palette[index * 3 + c]))) > tolerance)
          return false;
      }
    }
  }
  return true;
}
