// Screen: what one backend (headless, window, terminal) does to put frames before the eye.
#pragma once

#include "platform/frame.h"

namespace platform {

class Screen {
 public:
  Screen() = default;
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  // Closing a screen gives the console back as it was before the screen opened.
  virtual ~Screen() = default;

  // Shows a whole frame in the colours of the palette.
  virtual void Present(const FrameBytes& frame, const PaletteBytes& palette) = 0;
  // Returns at the start of the next vertical retrace, 70 times a second.
  virtual void WaitRetrace() = 0;
  // Tells, without waiting and without consuming it, whether a key is pending.
  virtual bool KeyPending() = 0;
};

}  // namespace platform
