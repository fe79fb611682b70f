#include "tools/facetor_tool/sides.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace tool {

namespace {

// The root of a part in the union of faces.
std::size_t Root(std::vector<std::size_t>& parent, std::size_t f) {
  while (parent[f] != f) f = parent[f] = parent[parent[f]];
  return f;
}

}  // namespace

std::optional<Sides> ParseSides(const std::string& text) {
  if (text == "auto") return Sides::Auto;
  if (text == "one") return Sides::One;
  if (text == "two") return Sides::Two;
  return std::nullopt;
}

std::vector<bool> OpenFaces(const std::vector<Triangle>& faces) {
  return OpenFaces(faces, NeighboursOf(faces));
}

std::vector<bool> OpenFaces(const std::vector<Triangle>& faces, const Neighbours& neighbours) {
  // Without a border edge no part is open.
  if (neighbours.borderEdges == 0) return std::vector<bool>(faces.size(), false);
  std::vector<std::size_t> parent(faces.size());
  std::iota(parent.begin(), parent.end(), 0);
  std::vector<bool> bordered(faces.size(), false);
  for (std::size_t f = 0; f < faces.size(); ++f) {
    for (int k = 0; k < 3; ++k) {
      const std::size_t g = neighbours.across[3 * f + k];
      if (g == NoFace) {
        bordered[f] = true;
      } else {
        parent[Root(parent, f)] = Root(parent, g);
      }
    }
  }
  std::vector<bool> openRoot(faces.size(), false);
  for (std::size_t f = 0; f < faces.size(); ++f)
    if (bordered[f]) openRoot[Root(parent, f)] = true;
  std::vector<bool> open(faces.size());
  for (std::size_t f = 0; f < faces.size(); ++f) open[f] = openRoot[Root(parent, f)];
  return open;
}

std::vector<bool> BackSided(const std::vector<Triangle>& faces, Sides sides) {
  if (sides == Sides::Auto) return OpenFaces(faces);
  return std::vector<bool>(faces.size(), sides == Sides::Two);
}

std::vector<bool> PlacedBackSides(std::vector<Triangle>& faces, const std::vector<bool>& wanted,
                                  Sides sides) {
  // Faces by their point numbers turned to start at the smallest: a reversed copy on the same
  // points has the key of the face run the other way.
  auto key = [](Triangle t) {
    std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
    return std::uint64_t{t[0]} << 42 | std::uint64_t{t[1]} << 21 | t[2];
  };
  std::unordered_map<std::uint64_t, std::size_t> kept;  // key -> index among the kept faces
  std::vector<Triangle> without;
  std::vector<bool> keptWanted, copied;
  for (std::size_t f = 0; f < faces.size(); ++f) {
    const Triangle& t = faces[f];
    // Three 21-bit numbers hold every point number of a mesh the grid can take.
    const bool keyed = t[0] < (1u << 21) && t[1] < (1u << 21) && t[2] < (1u << 21);
    if (keyed) {
      if (auto at = kept.find(key({t[0], t[2], t[1]})); at != kept.end() && !copied[at->second]) {
        copied[at->second] = true;
        continue;
      }
      kept.try_emplace(key(t), without.size());
    }
    without.push_back(t);
    keptWanted.push_back(wanted[f]);
    copied.push_back(false);
  }
  faces = std::move(without);
  const std::vector<bool> open = OpenFaces(faces);
  std::vector<bool> doubled(faces.size());
  for (std::size_t f = 0; f < faces.size(); ++f)
    doubled[f] =
        copied[f] || (sides == Sides::Two) || (sides == Sides::Auto && keptWanted[f] && open[f]);
  return doubled;
}

SidedCounts CountSided(const Mesh& mesh, const std::vector<bool>& doubled) {
  SidedCounts counts;
  std::vector<char> used(mesh.points.size(), 0);  // 1: used, 2: used by a doubled face
  for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
    counts.doubledFaces += doubled[f];
    for (std::uint32_t v : mesh.faces[f]) used[v] = std::max<char>(used[v], doubled[f] ? 2 : 1);
  }
  // A point of a doubled face adds 2, for itself and its copy: a lone doubled triangle gives 6
  // points.
  for (char use : used) counts.points += use;
  counts.faces = mesh.faces.size() + counts.doubledFaces;
  return counts;
}

}  // namespace tool
