// What an object file must satisfy before the generator writes it.
#pragma once

#include <string>
#include <vector>

#include "facts/facts.h"
#include "tools/shapes/mesh.h"

namespace shapes {

// Where a program puts an object: the viewers at the origin, the demo its two slots.
struct Placement {
  const char* name;
  int x, y, z;
};

inline constexpr Placement placements[] = {{"viewer", 0, 0, 0},
                                           {"demo slot 1", DemoObjects[0].position.x,
                                            DemoObjects[0].position.y, DemoObjects[0].position.z},
                                           {"demo slot 2", DemoObjects[1].position.x,
                                            DemoObjects[1].position.y, DemoObjects[1].position.z}};

// The findings of the checks: any error keeps the file from being written.
struct Report {
  std::vector<std::string> errors;
  std::vector<std::string> notes;
};

// Turns the corners of each face, keeping its winding, so that the face normal sums and the
// back-face products of the engine have the most room.
void OrderCorners(ObjectData& data);

// Checks that the mesh is a closed solid wound clockwise from outside with every point used,
// and that no rotation in any placement drives the engine's 16-bit sums out of range. A
// sampleStep above 0 also runs the engine's projection every sampleStep degrees on each axis
// and notes what it met, to show how much room the bound leaves.
Report Check(const ObjectData& data, int sampleStep);

}  // namespace shapes
