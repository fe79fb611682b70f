/*
 * Goes over the faces twice: the first pass records which face runs each directed edge, so that
 * the second can look up reverse edges that later faces run, while it sums the volume.
 */
#include "tools/mesh_check/mesh_check.h"

#include <unordered_map>

namespace mesh_check {

Closure CheckClosure(const std::vector<Point>& points, const std::vector<Face>& faces) {
  Closure closure;
  auto key = [](std::int64_t u, std::int64_t v) {
    // Neither number may be negative, or v's sign bits would overwrite u's half; edge 1 to 2 gives
    // 2^32 + 2, its reverse 2^33 + 1.
    return static_cast<std::uint64_t>(u) << 32 | static_cast<std::uint64_t>(v);
  };
  // The first face that runs each directed edge.
  std::unordered_map<std::uint64_t, std::size_t> firstRun;
  std::vector<bool> used(points.size(), false);
  for (std::size_t f = 0; f < faces.size(); ++f) {
    for (int k = 0; k < 3; ++k) {
      used[faces[f][k] - 1] = true;
      // An edge already present keeps its earlier face, so only the later faces are reported as
      // repeating it.
      firstRun.try_emplace(key(faces[f][k], faces[f][(k + 1) % 3]), f);
    }
  }
  for (std::size_t f = 0; f < faces.size(); ++f) {
    const Face& face = faces[f];
    for (int k = 0; k < 3; ++k) {
      const std::int32_t u = face[k], v = face[(k + 1) % 3];
      if (const std::size_t first = firstRun.at(key(u, v)); first != f)
        closure.faults.push_back({f, u, v, first, false});
      if (!firstRun.contains(key(v, u))) closure.faults.push_back({f, u, v, std::nullopt, true});
    }
    // With an open edge, the sum can depend on where the origin lies.
    closure.volume6.Add(Volume6Term(points[face[0] - 1], points[face[1] - 1], points[face[2] - 1]));
  }
  for (std::size_t i = 0; i < used.size(); ++i)
    if (!used[i]) closure.unusedPoints.push_back(static_cast<std::int32_t>(i + 1));
  return closure;
}

}  // namespace mesh_check
