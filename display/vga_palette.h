// The palette the VGA loads when it switches to the 320x200 256-colour mode.
#pragma once

#include "platform/frame.h"

// All 256 entries of the mode's default palette, as 6-bit DAC values.
platform::PaletteBytes DefaultPalette();
