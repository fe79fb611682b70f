// Reading back what the pixel pictures wrote to the terminal, as a terminal would: sixel images
// decoded by libsixel onto a canvas of screen pixels, kitty graphics commands by their protocol
// (base64, then PNG by libpng).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frame.h"

// The screen in pixels: the colour register each pixel was last drawn with, -1 where none was.
struct SixelCanvas {
  int width = 0;
  int height = 0;
  int cellWidth = 8;
  int cellHeight = 16;
  std::vector<int> registers;
  // The 8-bit colours the last image gave each register it drew with.
  std::vector<std::uint32_t> colours = std::vector<std::uint32_t>(256);

  SixelCanvas(int w, int h, int cw, int ch)
      : width(w), height(h), cellWidth(cw), cellHeight(ch), registers(std::size_t(w) * h, -1) {}
  int At(int x, int y) const { return registers[std::size_t(y) * width + x]; }
};

// Draws each sixel image in text at the cursor where the text puts it, calling drawn after each
// with the image's registers (their colour as that image defines them; 0 when it does not).
// Gives the number of images; -1 when libsixel refuses one.
int DrawSixels(std::string_view text, SixelCanvas& canvas,
               const std::function<void(const std::vector<int>& defined)>& drawn = nullptr);

struct KittyImage {
  std::string keys;  // the first command's keys, such as "a=T,f=100,..."
  int row = 0;       // the cursor's cell when it came, 0-based
  int column = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // empty when the data is no PNG libpng reads
};

// The images that text transmits, in order, and the number of deletions after the last.
std::vector<KittyImage> KittyImages(std::string_view text, int* deletionsAfter = nullptr);

// The value of key in keys ("i" in "a=T,i=5" is "5"); empty when it is missing.
std::string KeyValue(const std::string& keys, const std::string& key);

// Whether the picture at left, top of rgb (width pixels a row) shows the frame enlarged by the
// factors in its palette's colours, within tolerance in each 8-bit component.
bool ShowsFrameAt(const std::vector<std::uint8_t>& rgb, int width, int left, int top, int across,
                  int down, const platform::FrameBytes& frame,
                  const platform::PaletteBytes& palette, int tolerance);
