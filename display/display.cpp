/*
 * Keeps the screen as plain memory: a heap back buffer, the shown frame and a palette. Palette
 * writes change only the array; PresentBuffer hands it to the platform along with the frame. The
 * back buffer exists only between OpenDisplay and CloseDisplay.
 */
#include "display/display.h"

#include <cstring>
#include <new>

#include "display/vga_palette.h"
#include "facts/facts.h"
#include "flavour/flavour.h"
#include "geometry/angles.h"
#include "platform/platform.h"
#include "runtime/checked.h"
#include "runtime/stop.h"

Frame* backBuffer = nullptr;
Frame videoMemory{};
platform::PaletteBytes palette{};

void OpenDisplay() {
  backBuffer = new (std::nothrow) Frame;
  if (backBuffer == nullptr) RunError(HeapOverflow);
  SetGraphicsMode();
  BuildAngleTables();
  // Must follow SetGraphicsMode, which reloads the whole palette and would overwrite the ramp.
  SetShadeRamp();
}

void CloseDisplay() {
  delete backBuffer;
  // Null makes a repeated close delete nothing.
  backBuffer = nullptr;
  SetTextMode();
}

void SetGraphicsMode() {
  videoMemory.fill(0);
  palette = DefaultPalette();
  platform::OpenScreen();
}

void SetTextMode() {
  platform::CloseScreen();
}

void ClearBuffer(std::int16_t colour, Frame& frame) {
  std::memset(frame.data(), colour & 0xFF, frame.size());
}

void PresentBuffer(const Frame& source, Frame& destination) {
  std::memcpy(destination.data(), source.data(), destination.size());
  if (&destination == &videoMemory) platform::ShowFrame(videoMemory, palette);
}

void WaitRetrace() {
  platform::WaitRetrace();
}

bool KeyPressed() {
  return platform::KeyPending();
}

void SetPaletteEntry(std::int16_t index, std::int16_t red, std::int16_t green, std::int16_t blue) {
  // The DAC keeps the low six bits of each component it is sent.
  const int entry = index & 0xFF;
  // Masking wraps instead of clamping: 64 becomes 0, not 63.
  palette[entry * 3] = red & 0x3F;
  palette[entry * 3 + 1] = green & 0x3F;
  palette[entry * 3 + 2] = blue & 0x3F;
}

void SetShadeRamp() {
  for (int i = 0; i <= MaxShade; ++i) {
    const std::int16_t level = static_cast<std::int16_t>(CheckRange(i, 0, 255));
    // Level 32 gives (32, 32, 32) with GreyRamp, otherwise (0, 32, 32), a cyan.
    SetPaletteEntry(level, GreyRamp ? level : 0, level, level);
  }
}
