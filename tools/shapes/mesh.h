// Triangle meshes as the generator builds them and as an object file holds them.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace shapes {

struct Vec {
  double x = 0, y = 0, z = 0;
};

// Vector arithmetic for building the solids.
inline Vec operator+(Vec a, Vec b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec operator-(Vec a, Vec b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec operator*(double s, Vec a) {
  return {s * a.x, s * a.y, s * a.z};
}
inline double Dot(Vec a, Vec b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
// The same formula the engine uses for a face normal: (P2 - P1) x (P3 - P1) points out.
inline Vec Cross(Vec a, Vec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The length of a vector, and the vector scaled to length 1.
double Length(Vec a);
Vec Unit(Vec a);

// One triangle with a point that lies inside the solid near it, to tell out from in.
struct Triangle {
  std::array<int, 3> v;  // 0-based point indices
  Vec inside;
};

// A solid under construction, in model units, before its points are rounded.
struct Solid {
  std::string file;   // "cube.xyz"
  std::string title;  // the first line of the file
  bool convex = false;
  std::vector<Vec> points;
  std::vector<Triangle> faces;

  // Appends a point and gives its index.
  int Add(Vec p);
  // Appends triangle a b c, turned so that it runs clockwise seen from outside, i.e. away from
  // inside.
  void AddTriangle(int a, int b, int c, Vec inside);
  // Appends the quadrilateral a b c d (in order around it) as two triangles.
  void AddQuad(int a, int b, int c, int d, Vec inside);
};

using Point = std::array<int, 3>;

// What an object file holds: integer points and 1-based faces, plus what the checks need.
struct ObjectData {
  std::string file;
  std::string title;
  bool convex = false;
  std::vector<Point> points;
  std::vector<std::array<int, 3>> faces;  // 1-based, as written
  std::vector<Vec> inside;                // per face, as built
};

// Rounds the points of a solid to whole units and numbers its faces from 1.
ObjectData Round(const Solid& solid);

// The text of the object file, with CR LF line ends.
std::string FileText(const ObjectData& data);

}  // namespace shapes
