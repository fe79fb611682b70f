// The display: the mode switches, the back buffer, the palette and the retrace.
#pragma once

#include <cstdint>

#include "platform/frame.h"

// One 320x200 frame of palette indices: 320 bytes a row, pixel (x, y) at byte y*320 + x.
using Frame = platform::FrameBytes;

inline constexpr int FrameWidth = platform::FrameWidth;
inline constexpr int FrameHeight = platform::FrameHeight;

// The off-screen frame all drawing goes to; allocated by OpenDisplay, freed by CloseDisplay.
extern Frame* backBuffer;

// What the screen shows: PresentBuffer into it puts a frame on the screen.
extern Frame videoMemory;

// The DAC's 256 entries of red, green and blue, 6-bit values.
extern platform::PaletteBytes palette;

// Allocates the back buffer, switches to the 320x200 mode, builds the angle tables and loads
// the shade ramp.
void OpenDisplay();

// Frees the back buffer and switches back to text mode.
void CloseDisplay();

// Switches to the 320x200 mode: video memory cleared, the default palette loaded.
void SetGraphicsMode();

// Switches to text mode: the console is back, cleared, the cursor at its top left.
void SetTextMode();

// Fills the whole frame with the low byte of colour.
void ClearBuffer(std::int16_t colour, Frame& frame);

// Copies a whole frame; a copy into videoMemory is shown on the screen.
void PresentBuffer(const Frame& source, Frame& destination);

// Returns when the next vertical retrace begins.
void WaitRetrace();

// Tests, without waiting, whether a key is pending; the key stays pending.
bool KeyPressed();

// Writes the low bytes of red, green and blue into palette entry index.
void SetPaletteEntry(std::int16_t index, std::int16_t red, std::int16_t green, std::int16_t blue);

// Loads palette entries 0..32 with this program's shade ramp.
void SetShadeRamp();
