#include "tools/facetor_tool/reduce.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>

namespace tool {

namespace {

// One pass at a target face count from the full mesh; the result is cleaned.
Mesh Simplify(const Mesh& mesh, const std::vector<float>& places, std::size_t target,
              Reduction& reduction) {
  std::vector<unsigned> indices;
  indices.reserve(mesh.faces.size() * 3);
  for (const Triangle& face : mesh.faces) indices.insert(indices.end(), face.begin(), face.end());
  std::vector<unsigned> kept(indices.size());
  float error = 0;
  // Any deviation is allowed: the count is the goal, and the simplifier takes the cheapest
  // collapses first.
  std::size_t count =
      meshopt_simplify(kept.data(), indices.data(), indices.size(), places.data(),
                       mesh.points.size(), sizeof(float) * 3, target * 3, 1.0f, 0, &error);
  reduction.sloppy = false;
  if (count > target * 3) {
    // Borders and thin parts can stop the shape-keeping pass; the coarse one ignores them.
    std::vector<unsigned> coarse(count);
    float coarseError = 0;
    count =
        meshopt_simplifySloppy(coarse.data(), kept.data(), count, places.data(), mesh.points.size(),
                               sizeof(float) * 3, target * 3, 1.0f, &coarseError);
    std::copy(coarse.begin(), coarse.begin() + static_cast<std::ptrdiff_t>(count), kept.begin());
    error = std::max(error, coarseError);
    reduction.sloppy = true;
  }
  // The simplifier's error is relative to the mesh's extent.
  reduction.deviation =
      error * meshopt_simplifyScale(places.data(), mesh.points.size(), sizeof(float) * 3);
  Mesh result{mesh.points, {}};
  result.faces.reserve(count / 3);
  for (std::size_t i = 0; i + 2 < count; i += 3)
    result.faces.push_back({kept[i], kept[i + 1], kept[i + 2]});
  // The few points still used first, so that cleaning welds those alone.
  DropUnusedPoints(result);
  Clean(result);
  return result;
}

}  // namespace

Reduction Reduce(const Mesh& mesh, Mesh& reduced, std::size_t maxFaces, std::size_t maxPoints,
                 Progress& progress) {
  Reduction reduction;
  if (mesh.faces.size() <= maxFaces && UsedPointCount(mesh) <= maxPoints) {
    reduced = mesh;
    return reduction;
  }
  reduction.reduced = true;
  std::vector<float> places;
  places.reserve(mesh.points.size() * 3);
  for (const Vec3& p : mesh.points)
    for (double c : p) places.push_back(static_cast<float>(c));

  // Too many points with few enough faces: aim below the face count in proportion.
  std::size_t target = std::min(maxFaces, mesh.faces.size());
  const std::size_t used = UsedPointCount(mesh);
  if (used > maxPoints) {
    target = std::min(target, static_cast<std::size_t>(static_cast<double>(mesh.faces.size()) *
                                                       static_cast<double>(maxPoints) /
                                                       static_cast<double>(used) * 0.97));
  }
  target = std::max<std::size_t>(target, 1);
  for (int attempt = 0;; ++attempt) {
    progress.Step("simplifying " + std::to_string(mesh.faces.size()) + " faces to " +
                  std::to_string(target));
    Mesh result = Simplify(mesh, places, target, reduction);
    const std::size_t faces = result.faces.size(), points = result.points.size();
    if ((faces <= maxFaces && points <= maxPoints) || target <= 1 || attempt == 40) {
      // The last resort keeps what fits: the first faces whose points are within the limit.
      if (faces > maxFaces || points > maxPoints) {
        std::vector<bool> taken(result.points.size(), false);
        std::size_t used = 0;
        std::vector<Triangle> kept;
        for (const Triangle& face : result.faces) {
          std::size_t fresh = 0;
          for (std::uint32_t v : face) fresh += !taken[v];
          if (kept.size() == maxFaces || used + fresh > maxPoints) continue;
          for (std::uint32_t v : face) taken[v] = true;
          used += fresh;
          kept.push_back(face);
        }
        result.faces = std::move(kept);
        DropUnusedPoints(result);
        reduction.cut = true;
      }
      reduced = std::move(result);
      return reduction;
    }
    // Aim lower by the share that is over, and a little more.
    const double share = std::min(static_cast<double>(maxFaces) / static_cast<double>(faces),
                                  static_cast<double>(maxPoints) / static_cast<double>(points));
    target = std::min(target - 1, static_cast<std::size_t>(static_cast<double>(target) *
                                                           std::min(share, 1.0) * 0.97));
    target = std::max<std::size_t>(target, 1);
  }
}

}  // namespace tool
