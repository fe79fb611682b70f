// The whole platform as the engine sees it: start, screen open, show, retrace, key, close, line.
#pragma once

#include <string_view>

#include "platform/frame.h"

namespace platform {

// Reads FACETOR_DISPLAY, FACETOR_FRAMES and FACETOR_CAPTURE and makes every later stop give the
// terminal back; a bad setting ends the program here with a one-line error and exit code 2. A
// window is titled with the program's name and the name of the file it shows, if any.
void Start(std::string_view programName, std::string_view shownFile = {});

// Switches from the text console to the picture on the screen Start chose; before Start there is
// no screen to open.
void OpenScreen();

// Puts a whole frame on the screen (and into the capture, if any).
void ShowFrame(const FrameBytes& frame, const PaletteBytes& palette);

// Returns at the start of the next vertical retrace.
void WaitRetrace();

// Tells, without waiting, whether a key is pending; the key stays pending.
bool KeyPending();

// Switches back to the text console; nothing happens when the screen is not open.
void CloseScreen();

// Writes one line of text to the console.
void WriteLine(std::string_view line);

}  // namespace platform
