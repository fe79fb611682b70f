// The viewers' steps: facetor (Gouraud-shaded) and facetor_flat (flat-shaded). The native
// program and the web page run the same steps; only who drives the frame loop differs.
#pragma once

#include <string>

// Start-up from the first argument: display, object, normals, a clear frame. False when the
// argument is empty and the usage line was written, which ends the program.
bool ViewerStartUp(const std::string& argument);

// One pass of the frame loop: draw, wait for the retrace, present, clear; false when a key is
// pending, which the pass leaves unread.
bool ViewerPass();

// After the loop: the object freed, text mode, the credits.
void ViewerShutDown();
