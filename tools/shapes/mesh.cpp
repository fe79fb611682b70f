/*
 * Builds a mesh in floating point with every triangle turned outwards, then rounds it to integer
 * points with 1-based faces, which are printed as text.
 */
#include "tools/shapes/mesh.h"

#include <cmath>

namespace shapes {

double Length(Vec a) {
  return std::sqrt(Dot(a, a));
}

// The vector must not be zero: 1 / 0 is infinite and the result NaN.
Vec Unit(Vec a) {
  return (1 / Length(a)) * a;
}

int Solid::Add(Vec p) {
  points.push_back(p);
  return static_cast<int>(points.size()) - 1;
}

void Solid::AddTriangle(int a, int b, int c, Vec inside) {
  Vec pa = points[a], pb = points[b], pc = points[c];
  Vec normal = Cross(pb - pa, pc - pa);
  Vec centroid = (1.0 / 3) * (pa + pb + pc);
  // Corners (0,0,0), (0,1,0), (1,0,0) with inside (0,0,-1) give normal (0,0,-1) and product -1, so
  // b and c swap.
  if (Dot(normal, centroid - inside) < 0) std::swap(b, c);
  faces.push_back({{a, b, c}, inside});
}

// Both halves share the diagonal a-c and are turned separately, so the corners may run either way
// round.
void Solid::AddQuad(int a, int b, int c, int d, Vec inside) {
  AddTriangle(a, b, c, inside);
  AddTriangle(a, c, d, inside);
}

ObjectData Round(const Solid& solid) {
  ObjectData data{solid.file, solid.title, solid.convex, {}, {}, {}};
  for (Vec p : solid.points) {
    // Halves round away from zero, 2.5 to 3 and -2.5 to -3, so mirrored points stay mirrored.
    data.points.push_back({static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)),
                           static_cast<int>(std::lround(p.z))});
  }
  for (const Triangle& t : solid.faces) {
    data.faces.push_back({t.v[0] + 1, t.v[1] + 1, t.v[2] + 1});
    data.inside.push_back(t.inside);
  }
  return data;
}

std::string FileText(const ObjectData& data) {
  std::string text = data.title + "\r\nPOINTS:\r\n";
  for (const Point& p : data.points) {
    text += std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + "\r\n";
  }
  text += "\r\nFACES:\r\n";
  for (const auto& f : data.faces) {
    text += std::to_string(f[0]) + " " + std::to_string(f[1]) + " " + std::to_string(f[2]) + "\r\n";
  }
  return text + "\r\n";
}

}  // namespace shapes
