#include "display/vga_palette.h"

#include <array>
#include <cstdint>

namespace {

// The sixteen colours of the text modes, then sixteen greys.
constexpr std::uint8_t Base[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                      {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                      {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
constexpr std::uint8_t Greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// Nine hue circles of 24 entries: three brightnesses, each at three saturations. A circle runs
// blue, magenta, red, yellow, green, cyan and back, over five levels from its low to its high.
constexpr std::uint8_t Levels[9][5] = {
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};

}  // namespace

platform::PaletteBytes DefaultPalette() {
  platform::PaletteBytes entries{};
  int index = 0;
  auto put = [&](int r, int g, int b) {
    entries[index * 3] = static_cast<std::uint8_t>(r);
    entries[index * 3 + 1] = static_cast<std::uint8_t>(g);
    entries[index * 3 + 2] = static_cast<std::uint8_t>(b);
    ++index;
  };
  for (const auto& colour : Base) put(colour[0], colour[1], colour[2]);
  for (std::uint8_t grey : Greys) put(grey, grey, grey);
  for (const auto& level : Levels) {
    const std::uint8_t lo = level[0], hi = level[4];
    // Each sixth of the circle moves one component from one end to the other in four steps.
    for (int step = 0; step < 4; ++step) put(level[step], lo, hi);      // blue to magenta
    for (int step = 0; step < 4; ++step) put(hi, lo, level[4 - step]);  // magenta to red
    for (int step = 0; step < 4; ++step) put(hi, level[step], lo);      // red to yellow
    for (int step = 0; step < 4; ++step) put(level[4 - step], hi, lo);  // yellow to green
    for (int step = 0; step < 4; ++step) put(lo, hi, level[step]);      // green to cyan
    for (int step = 0; step < 4; ++step) put(lo, level[4 - step], hi);  // cyan to blue
  }
  while (index < 256) put(0, 0, 0);
  return entries;
}
