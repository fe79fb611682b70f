// Reading captures back: GIF animations (giflib) and PNG files (libpng); raw captures are read
// by tests/support/frames.h.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/frame.h"
#include "tests/support/frames.h"

// 8-bit red, green and blue of 256 entries.
using Colours = std::array<std::uint8_t, platform::PaletteEntries * 3>;

// A palette's 6-bit components widened to 8 bits, as every screen and capture shows them.
Colours Widened(const platform::PaletteBytes& palette);

// A frame of a raw capture (ReadRaw reads them).
using RawFrame = PaletteFrame;

struct GifFrame {
  platform::FrameBytes pixels{};
  Colours colours{};
  int delay = 0;  // hundredths of a second
};

struct GifAnimation {
  int width = 0;
  int height = 0;
  bool loopsForever = false;
  std::vector<GifFrame> frames;
};

// Decodes a whole GIF; nothing when giflib refuses it or a frame does not cover the screen.
std::optional<GifAnimation> ReadGif(const std::string& path);

struct PngPicture {
  int width = 0;
  int height = 0;
  bool indexed = false;  // colour type palette, 8 bits a pixel
  int paletteSize = 0;
  platform::FrameBytes pixels{};
  Colours colours{};
};

// Decodes a PNG that holds a 320x200 picture; nothing when libpng refuses it or the size differs.
std::optional<PngPicture> ReadPng(const std::string& path);
