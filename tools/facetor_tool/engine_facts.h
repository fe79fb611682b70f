// What the programs fix about an object file: capacities, the eye, where and how they spin it.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace tool {

inline constexpr int MaxFaces = 800;
inline constexpr int MaxPointsGouraud = 700;  // facetor and facetor_demo
inline constexpr int MaxPointsFlat = 1200;    // facetor_flat
inline constexpr int EyeDistance = 300;       // the eye sits at z = -300
inline constexpr int Focal = 256;             // one unit is one pixel at depth 256
inline constexpr int CentreX = 160, CentreY = 100;
inline constexpr int FramesPerTurn = 360;  // every spin the programs use repeats after 360 frames
inline constexpr std::size_t FrameRecordBytes = 768 + 64000;  // one frame of the raw capture
inline constexpr int Int16Max = 32767;

// The executables that show object files.
enum class Program { Facetor, FacetorFlat, Demo };

// One way a program shows an object: its program, the file name it gives it, the place, the
// spin per frame, and the record's point capacity.
struct Showing {
  Program program;
  const char* name;      // for messages
  const char* demoFile;  // the demo's fixed file name, or null for a viewer
  int maxPoints;
  std::array<int, 3> position;
  std::array<int, 3> spin;
};

inline const Showing Showings[] = {
    {Program::Facetor, "facetor", nullptr, MaxPointsGouraud, {0, 0, 0}, {1, 2, 1}},
    {Program::FacetorFlat, "facetor_flat", nullptr, MaxPointsFlat, {0, 0, 0}, {1, 2, 1}},
    {Program::Demo,
     "facetor_demo as cube.xyz",
     "cube.xyz",
     MaxPointsGouraud,
     {10, 50, 200},
     {1, 2, 1}},
    {Program::Demo,
     "facetor_demo as thing.xyz",
     "thing.xyz",
     MaxPointsGouraud,
     {-100, -50, 200},
     {3, 2, 3}},
};

// The showings a file is meant for: all of them, or with flatOnly those of facetor_flat.
inline std::vector<const Showing*> ShowingsFor(bool flatOnly) {
  std::vector<const Showing*> chosen;
  for (const Showing& showing : Showings)
    if (!flatOnly || showing.program == Program::FacetorFlat) chosen.push_back(&showing);
  return chosen;
}

// The angles an object shows in frame n (from 1) of a spin: each axis steps on and wraps into
// 1..360 once it passes 360.
inline std::array<int, 3> AnglesAt(const std::array<int, 3>& spin, long frame) {
  std::array<int, 3> angles{};
  for (int k = 0; k < 3; ++k) angles[k] = static_cast<int>((frame * spin[k] - 1) % 360 + 1);
  return angles;
}

}  // namespace tool
