// The demo's steps: "cube.xyz" Gouraud-shaded and "thing.xyz" flat-shaded, side by side. The
// native program and the web page run the same steps; only who drives the frame loop differs.
#pragma once

// Start-up: display, both objects from the working folder, placed, with their normals.
void DemoStartUp();

// One pass of the frame loop: both objects drawn, retrace, present, clear; false when a key is
// pending, which the pass leaves unread.
bool DemoPass();

// After the loop: both objects freed, text mode, the credits.
void DemoShutDown();
