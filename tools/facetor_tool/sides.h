// Open surfaces seen from both sides: the programs drop the faces that turn their back, so every
// face of a part with a border is also written reversed, with points of its own (shared points
// would give the Gouraud viewer's vertex normals the two opposite faces to cancel).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/facetor_tool/mesh.h"

namespace tool {

enum class Sides { Auto, One, Two };

// Reads "auto", "one" or "two".
std::optional<Sides> ParseSides(const std::string& text);

// The faces that lie in a part with a border (an edge that only one face has), parts being
// joined by shared edges.
std::vector<bool> OpenFaces(const std::vector<Triangle>& faces);
// The same with what lies across each edge found before, by NeighboursOf(faces).
std::vector<bool> OpenFaces(const std::vector<Triangle>& faces, const Neighbours& neighbours);

// Which faces a mesh gets a back side for: none, those of open parts, or all.
std::vector<bool> BackSided(const std::vector<Triangle>& faces, Sides sides);

// Which faces of a mesh on the integer grid get a back side, for faces that the source chose
// (wanted): with --sides auto those still in a part with a border, since the grid can close a
// crack; with --sides two all. A face that has its reversed copy on the same points, where the
// vertex normals would cancel, gets one too, and that copy is taken out of faces.
std::vector<bool> PlacedBackSides(std::vector<Triangle>& faces, const std::vector<bool>& wanted,
                                  Sides sides);

// The faces and points the mesh has once the chosen faces are doubled.
struct SidedCounts {
  std::size_t faces = 0, points = 0;
  std::size_t doubledFaces = 0;  // faces that get a reversed copy
};
SidedCounts CountSided(const Mesh& mesh, const std::vector<bool>& doubled);

// Appends, for every chosen face, its reversed copy on copies of its points; gives the number
// of faces added. The copies' points follow all the others.
template <typename Points>
std::size_t AddBackSides(Points& points, std::vector<Triangle>& faces,
                         const std::vector<bool>& doubled) {
  std::vector<std::uint32_t> copy(points.size(), UINT32_MAX);
  const std::size_t count = faces.size();
  std::size_t added = 0;
  for (std::size_t f = 0; f < count; ++f) {
    if (!doubled[f]) continue;
    Triangle back = faces[f];
    for (std::uint32_t& v : back) {
      if (copy[v] == UINT32_MAX) {
        copy[v] = static_cast<std::uint32_t>(points.size());
        points.push_back(points[v]);
      }
      v = copy[v];
    }
    std::swap(back[1], back[2]);
    faces.push_back(back);
    ++added;
  }
  return added;
}

}  // namespace tool
