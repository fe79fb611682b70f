// The smallest ball that holds a set of points, in expected time linear in their number.
#pragma once

#include <array>
#include <vector>

#include "tools/facetor_tool/vec3.h"

namespace tool {

struct Ball {
  Vec3 centre{};
  double radius = 0;  // the largest distance of a point from the centre
};

// How far the radius of SmallestBall may lie from the smallest one, as a share of it: the
// rounding of double arithmetic, with a wide margin. Beyond it, the centre can only be had to
// the units in the last place of the coordinates: add four of the largest coordinate's.
inline constexpr double BallSlack = 1e-9;

// The smallest ball holding every point, by Welzl's algorithm over the points in a fixed
// pseudo-random order, so that one set of points always gives the same ball. Its radius is
// the largest distance of a point from its centre, so every point lies inside it, and it
// is within BallSlack of the smallest radius. Points that are not finite are left out.
Ball SmallestBall(const std::vector<Vec3>& points);

// The centre a mesh is placed about: the middle of its bounding box where that holds every point
// within the smallest ball's radius (a shape symmetric about it), else the smallest ball's.
Vec3 EnclosingCentre(const std::vector<Vec3>& points);

}  // namespace tool
