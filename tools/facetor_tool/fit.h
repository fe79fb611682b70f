// Placing a mesh in the engine's integer coordinates: centred, scaled as large as the 16-bit
// limits allow, with long edges split where they would hold the scale down.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "tools/facetor_tool/mesh.h"
#include "tools/facetor_tool/sides.h"

namespace tool {

// A mesh in object-file coordinates; faces are 0-based here.
struct IntMesh {
  std::vector<std::array<int, 3>> points;
  std::vector<Triangle> faces;
};

struct FitGoal {
  double radius = 0;         // the wanted distance of the farthest point from the centre
  std::size_t maxFaces = 0;  // for the one-sided mesh, which split edges may grow up to
  std::size_t maxPoints = 0;
  double shrink = 1;            // a factor below 1 when an earlier fit still failed its run
  bool keep = false;            // keep the places and the scale as they are: an object file's own
  Sides sides = Sides::One;     // which faces also get a back side once placed
  std::size_t maxFacesOut = 0;  // the limits of the result, back sides included
  std::size_t maxPointsOut = 0;
};

struct Fit {
  IntMesh mesh;
  double scale = 0;               // object-file units per source unit
  double radius = 0;              // reached radius
  Vec3 centre{};                  // the source point that became (0, 0, 0)
  std::size_t splits = 0;         // edges split to let the scale grow
  std::size_t collapsed = 0;      // faces lost to the integer grid
  bool faceLimited = false;       // the face sizes, not the radius, set the scale
  bool withinLimits = true;       // every face keeps the 16-bit limits (false only when kept)
  std::size_t backSides = 0;      // reversed copies added for faces seen from behind
  bool backSidesLeftOut = false;  // the back sides were wanted but would not fit the limits
};

// The largest radius at which the whole object stays within the height of the screen in any
// rotation in the viewers.
double ScreenFillingRadius();

// Fits the mesh; it may gain points and faces from split edges within the goal's limits.
Fit FitMesh(Mesh mesh, const FitGoal& goal);

}  // namespace tool
