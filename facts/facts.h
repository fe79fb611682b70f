// The facts the whole tree shares, each written once: the shade ramp, the screen's centre and
// focal length, the capacities of the object record, what the programs fix (the eye, where they
// put their objects and how they spin them, their lines of text) and the raw capture's record.
// Plain constants without code, so that the engine, the programs, fuzz, bench, the tool and the
// tests read the same values.
#pragma once

#include <cstddef>

#include "platform/frame.h"

// Shade levels run from 0 to MaxShade; normals have length MaxShade, so that the dot product of
// a normal with the unit light, clamped to 0..MaxShade, is a shade level and a palette index.
inline constexpr int MaxShade = 32;

// The projection: a point on the z axis lands on pixel (ScreenCentreX, ScreenCentreY), and at
// depth FocalLength one unit of x or y is one pixel.
inline constexpr int ScreenCentreX = 160;
inline constexpr int ScreenCentreY = 100;
inline constexpr int FocalLength = 256;

// The capacities of the object record that every program shares; MaxPoints is the flavour's.
inline constexpr int MaxFaces = 800;
inline constexpr int MaxSlots = 100;

// The programs' eye: eyeOffset is (0, 0, EyeDistance), the eye on the z axis at -EyeDistance.
inline constexpr int EyeDistance = 300;

// Every spin the programs use repeats after this many frames.
inline constexpr int FramesPerTurn = 360;

// Three whole numbers: a position or a spin in degrees per frame about x, y and z.
struct Triple {
  int x, y, z;
};

// One object a program shows: the file it loads (empty: the viewer's argument), whether the
// Gouraud fill paints it (else the flat fill), where it is put and how it spins.
struct ShownObject {
  const char* file;
  bool gouraud;
  Triple position;
  Triple spin;
};

// A viewer's object keeps the loader's position, (0, 0, 0), and is never moved.
inline constexpr Triple ViewerSpin = {1, 2, 1};

// The demo's two objects, in slots 1 and 2, looked up in the working folder.
inline constexpr ShownObject DemoObjects[2] = {{"cube.xyz", true, {10, 50, 200}, {1, 2, 1}},
                                               {"thing.xyz", false, {-100, -50, 200}, {3, 2, 3}}};

// The lines the programs write: the viewers' usage line without an argument, and the credits
// every program ends with.
inline constexpr const char* UsageLine = "Usage: facetor <file.xyz>";
inline constexpr const char* CreditLines[2] = {"code: QUIRN", "pixelkin rulezzz!!"};

// One record of the raw capture: the palette's 256 red, green and blue 6-bit values, then the
// 320x200 pixels.
inline constexpr std::size_t PaletteRecordBytes = platform::PaletteEntries * 3;
inline constexpr std::size_t FrameRecordBytes = PaletteRecordBytes + platform::FrameSize;
