// What the programs fix about an object file: capacities, the eye, where and how they spin it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "facts/facts.h"
#include "flavour/flavours.h"

namespace tool {

inline constexpr int MaxPointsGouraud = MaxPointsOf("facetor");  // and facetor_demo's
inline constexpr int MaxPointsFlat = MaxPointsOf("facetor_flat");
static_assert(MaxPointsOf("facetor_demo") == MaxPointsGouraud);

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

// The three numbers of a position or a spin as an array.
constexpr std::array<int, 3> ArrayOf(const Triple& t) {
  return {t.x, t.y, t.z};
}

// One showing of the demo's object in slot (1 or 2).
inline Showing DemoShowing(int slot) {
  const ShownObject& shown = DemoObjects[slot - 1];
  return {Program::Demo,
          slot == 1 ? "facetor_demo as cube.xyz" : "facetor_demo as thing.xyz",
          shown.file,
          MaxPointsGouraud,
          ArrayOf(shown.position),
          ArrayOf(shown.spin)};
}

inline const Showing Showings[] = {
    {Program::Facetor, "facetor", nullptr, MaxPointsGouraud, {0, 0, 0}, ArrayOf(ViewerSpin)},
    {Program::FacetorFlat, "facetor_flat", nullptr, MaxPointsFlat, {0, 0, 0}, ArrayOf(ViewerSpin)},
    DemoShowing(1),
    DemoShowing(2),
};

// The showings a file is meant for: all of them, or with flatOnly those of facetor_flat.
inline std::vector<const Showing*> ShowingsFor(bool flatOnly) {
  std::vector<const Showing*> chosen;
  for (const Showing& showing : Showings)
    if (!flatOnly || showing.program == Program::FacetorFlat) chosen.push_back(&showing);
  return chosen;
}

}  // namespace tool
