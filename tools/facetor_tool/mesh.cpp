/*
 * Repairs and measures triangle meshes whose faces name their points by index. Cleaning welds
 * equal points first, because both the face tests and the walk over shared edges in the orienting
 * step recognise neighbours by index, not by place. Orienting then makes the winding agree within
 * each connected part and decides, part by part, which side is out. The remaining functions find a
 * centre for a ball around the points, split an edge and count the points in use. Face indices are
 * used unchecked, so they must lie within the point list.
 */
#include "tools/facetor_tool/mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <queue>
#include <unordered_map>
#include <unordered_set>

namespace tool {

namespace {

// The difference of two places.
Vec3 Minus(const Vec3& a, const Vec3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
// The cross product.
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// The dot product.
double Dot(const Vec3& a, const Vec3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
// The Euclidean length.
double Length(const Vec3& a) {
  return std::sqrt(Dot(a, a));
}

// The bits of a place, with -0 taken as 0, as a key for welding.
struct PlaceKey {
  std::uint64_t bits[3];
  bool operator==(const PlaceKey&) const = default;
};
// Hashes the bits of a place.
struct PlaceHash {
  std::size_t operator()(const PlaceKey& key) const {
    std::uint64_t h = 1469598103934665603ULL;
    // Multiplying carries bits only upwards; the shift brings high bits back down, where they
    // affect the low bits of the hash.
    for (std::uint64_t b : key.bits) h = (h ^ b) * 1099511628211ULL + (h >> 29);
    return static_cast<std::size_t>(h);
  }
};
// The welding key of a place.
PlaceKey KeyOf(const Vec3& p) {
  PlaceKey key{};
  for (int k = 0; k < 3; ++k) {
    // -0 and 0 compare equal but differ in their bits, so without this they would not weld.
    // Welding is otherwise exact: places that differ in the last bit stay apart.
    const double value = p[k] == 0 ? 0.0 : p[k];
    std::memcpy(&key.bits[k], &value, sizeof value);
  }
  return key;
}

// An undirected edge as one number, smaller point first.
std::uint64_t EdgeKey(std::uint32_t u, std::uint32_t v) {
  if (u > v) std::swap(u, v);
  // Both directions give one key: 5 to 2 and 2 to 5 are both 2 in the high half and 5 in the low
  // half.
  return static_cast<std::uint64_t>(u) << 32 | v;
}

// True when the face runs its edge from the smaller point to the larger.
bool RunsUp(const Triangle& face, std::uint64_t edge) {
  // The face must contain the edge. For edge 2-5, face (2, 5, 7) goes from 2 to 5 and gives true;
  // in (5, 2, 7) the 2 is followed by 7, so the answer is false.
  const auto lo = static_cast<std::uint32_t>(edge >> 32);
  for (int k = 0; k < 3; ++k)
    if (face[k] == lo) return EdgeKey(face[k], face[(k + 1) % 3]) == edge;
  return false;
}

// Runs the face the other way round.
void Reverse(Triangle& face) {
  std::swap(face[1], face[2]);
}

}  // namespace

void DropUnusedPoints(Mesh& mesh) {
  // UINT32_MAX marks a point no face uses; the 0 set below only means used until the real number
  // replaces it. With four points of which 1 is unused, points 0, 2 and 3 become 0, 1 and 2.
  std::vector<std::uint32_t> renumber(mesh.points.size(), UINT32_MAX);
  for (const Triangle& face : mesh.faces)
    for (std::uint32_t v : face) renumber[v] = 0;
  std::vector<Vec3> kept;
  for (std::size_t i = 0; i < mesh.points.size(); ++i) {
    if (renumber[i] == UINT32_MAX) continue;
    renumber[i] = static_cast<std::uint32_t>(kept.size());
    kept.push_back(mesh.points[i]);
  }
  for (Triangle& face : mesh.faces)
    for (std::uint32_t& v : face) v = renumber[v];
  mesh.points = std::move(kept);
}

CleanCounts Clean(Mesh& mesh) {
  CleanCounts counts;
  std::unordered_map<PlaceKey, std::uint32_t, PlaceHash> places;
  std::vector<std::uint32_t> same(mesh.points.size());
  std::vector<Vec3> welded;
  for (std::size_t i = 0; i < mesh.points.size(); ++i) {
    // The first point at a place keeps its number and later ones map to it, so the order of first
    // appearance is kept.
    auto [at, fresh] =
        places.try_emplace(KeyOf(mesh.points[i]), static_cast<std::uint32_t>(welded.size()));
    if (fresh) welded.push_back(mesh.points[i]);
    same[i] = at->second;
  }
  counts.welded = mesh.points.size() - welded.size();
  mesh.points = std::move(welded);

  std::unordered_set<std::uint64_t> seen;  // faces turned to start at their smallest point
  std::vector<Triangle> kept;
  kept.reserve(mesh.faces.size());
  for (Triangle face : mesh.faces) {
    for (std::uint32_t& v : face) v = same[v];
    if (face[0] == face[1] || face[1] == face[2] || face[0] == face[2]) {
      ++counts.degenerate;
      continue;
    }
    // Both edges start at the first corner, so the cross product's length is the product of their
    // lengths times the sine of the angle there. The negated comparison below also drops a face
    // whose result is NaN.
    const Vec3 a = Minus(mesh.points[face[1]], mesh.points[face[0]]);
    const Vec3 b = Minus(mesh.points[face[2]], mesh.points[face[0]]);
    // Corners within a billionth of a radian of one line make no face.
    if (!(Length(Cross(a, b)) > 1e-9 * Length(a) * Length(b))) {
      ++counts.degenerate;
      continue;
    }
    Triangle turned = face;
    // Rotating keeps the winding: (7, 2, 5) and (5, 7, 2) both become (2, 5, 7) and count as
    // repeats, while the reversed (2, 7, 5) stays different and is kept.
    std::rotate(turned.begin(), std::min_element(turned.begin(), turned.end()), turned.end());
    // Three 21-bit numbers cover every mesh that fits in memory here; larger ones fall back
    // to keeping the face.
    if (turned[0] < (1u << 21) && turned[1] < (1u << 21) && turned[2] < (1u << 21)) {
      const std::uint64_t key = static_cast<std::uint64_t>(turned[0]) << 42 |
                                static_cast<std::uint64_t>(turned[1]) << 21 | turned[2];
      if (!seen.insert(key).second) {
        ++counts.repeated;
        continue;
      }
    }
    kept.push_back(face);
  }
  mesh.faces = std::move(kept);
  // This comes last because dropped faces can leave points unused; those are not included in the
  // welded count.
  DropUnusedPoints(mesh);
  return counts;
}

std::string Orientation::Phrase() const {
  auto count = [](std::size_t n, const std::string& word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
  };
  std::string edges;
  if (borderEdges > 0) edges = count(borderEdges, "border edge");
  if (branchEdges > 0)
    edges += (edges.empty() ? "" : ", ") + count(branchEdges, "edge") + " shared by 3+ faces";
  std::string phrase;
  if (closedParts > 0 && openParts == 0) {
    phrase = "closed";
    if (closedParts > 1) phrase += " (" + count(closedParts, "part") + ")";
    phrase += ", outward by signed volume";
  } else if (openParts > 0 && closedParts == 0) {
    // A part can be unclosed without a border edge, for instance where three faces share an edge.
    phrase = borderEdges > 0 ? "open" : "not closed";
    phrase += " (" + (openParts > 1 ? count(openParts, "part") + ", " : "") + edges +
              "): outward is a guess";
  } else if (openParts > 0) {
    phrase = count(closedParts, "closed part") + " outward by signed volume, " +
             count(openParts, "part") + " not closed (" + edges + ") where outward is a guess";
  } else {
    phrase = "no faces";
  }
  if (twisted > 0) phrase += ", " + count(twisted, "part") + " that cannot be wound consistently";
  if (turned > 0) phrase += ", " + count(turned, "face") + " turned";
  return phrase;
}

// Reversals are first worked out relative to each part's starting face, then a verdict for the
// whole part is laid over them; the mesh itself changes only in the last loop. Faces must have
// three different corners, as they do after Clean, or a face could be listed twice at one edge.
Orientation Orient(Mesh& mesh, bool keepOpen) {
  Orientation result;
  const std::size_t n = mesh.faces.size();
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> edgeFaces;
  edgeFaces.reserve(n * 2);
  for (std::uint32_t f = 0; f < n; ++f)
    for (int k = 0; k < 3; ++k)
      edgeFaces[EdgeKey(mesh.faces[f][k], mesh.faces[f][(k + 1) % 3])].push_back(f);
  for (const auto& [edge, faces] : edgeFaces) {
    result.borderEdges += faces.size() == 1;
    result.branchEdges += faces.size() > 2;
  }

  // Walk each part across its two-face edges, deciding which faces to reverse so that the two
  // faces at every such edge run it in opposite directions.
  std::vector<int> part(n, -1);
  std::vector<bool> reverse(n, false);
  std::vector<bool> twisted, open;
  for (std::uint32_t start = 0; start < n; ++start) {
    if (part[start] >= 0) continue;
    const int id = static_cast<int>(twisted.size());
    twisted.push_back(false);
    open.push_back(false);
    std::queue<std::uint32_t> queue;
    part[start] = id;
    queue.push(start);
    while (!queue.empty()) {
      const std::uint32_t f = queue.front();
      queue.pop();
      for (int k = 0; k < 3; ++k) {
        const std::uint64_t edge = EdgeKey(mesh.faces[f][k], mesh.faces[f][(k + 1) % 3]);
        const std::vector<std::uint32_t>& sharing = edgeFaces[edge];
        // The walk stops at border and branch edges, so faces that meet only there fall into
        // separate parts, and each such part counts as open.
        if (sharing.size() != 2) {
          open[id] = true;
          continue;
        }
        const std::uint32_t g = sharing[0] == f ? sharing[1] : sharing[0];
        // This is the direction f will have after its own reversal. If (0, 1, 2) stays and its
        // neighbour is (0, 1, 3), both run edge 0-1 upwards, so the neighbour must be reversed.
        const bool runsF = RunsUp(mesh.faces[f], edge) != reverse[f];
        const bool wantG = !runsF;  // g must run the edge the other way
        const bool flipG = RunsUp(mesh.faces[g], edge) != wantG;
        if (part[g] < 0) {
          part[g] = id;
          reverse[g] = flipG;
          queue.push(g);
        } else if (reverse[g] != flipG) {
          // Two routes to g demand opposite windings, as on a Moebius strip, so no choice
          // satisfies every edge.
          twisted[id] = true;
        }
      }
    }
  }

  // Decide each part's outside.
  const std::size_t parts = twisted.size();
  // Volume sums the signed cones from the part's centre to its faces, and spread sums their sizes.
  // The nearer the two are in size, the more the faces agree on which side the centre lies.
  std::vector<double> volume(parts, 0), spread(parts, 0);
  std::vector<std::size_t> faces(parts, 0), reversed(parts, 0);
  std::vector<Vec3> centre(parts, Vec3{0, 0, 0});
  std::vector<std::size_t> corners(parts, 0);
  for (std::uint32_t f = 0; f < n; ++f) {
    for (std::uint32_t v : mesh.faces[f])
      for (int k = 0; k < 3; ++k) centre[part[f]][k] += mesh.points[v][k];
    corners[part[f]] += 3;
  }
  // Each part holds at least its starting face, so the divisor is never zero.
  for (std::size_t p = 0; p < parts; ++p)
    for (int k = 0; k < 3; ++k) centre[p][k] /= static_cast<double>(corners[p]);
  for (std::uint32_t f = 0; f < n; ++f) {
    Triangle face = mesh.faces[f];
    if (reverse[f]) Reverse(face);
    const int p = part[f];
    const Vec3 a = Minus(mesh.points[face[0]], centre[p]);
    const Vec3 b = Minus(mesh.points[face[1]], centre[p]);
    const Vec3 c = Minus(mesh.points[face[2]], centre[p]);
    // This is six times the signed volume of the cone; only signs and ratios are used, so the
    // factor does not matter.
    const double cone = Dot(a, Cross(b, c));
    volume[p] += cone;
    spread[p] += std::abs(cone);
    ++faces[p];
    reversed[p] += reverse[f];
  }
  // Closed parts know their outside. Their verdict on the source's winding also stands for
  // the open parts that do not nearly close around their middle.
  std::vector<bool> turnPart(parts, false);
  std::size_t closedFaces = 0, closedAgainstSource = 0;
  for (std::size_t p = 0; p < parts; ++p) {
    if (open[p] || twisted[p]) continue;
    turnPart[p] = volume[p] < 0;
    closedFaces += faces[p];
    // Turning a part undoes the reversals made in the walk and reverses the rest. With 12 faces, 2
    // of them reversed, a turned part ends with 10 faces against the source.
    closedAgainstSource += turnPart[p] ? faces[p] - reversed[p] : reversed[p];
  }
  // A strict majority of the closed parts' faces is needed; without closed parts this is 0 > 0,
  // and the source's winding is believed.
  const bool sourceReversed = !keepOpen && 2 * closedAgainstSource > closedFaces;
  for (std::size_t p = 0; p < parts; ++p) {
    if (!open[p] && !twisted[p]) {
      ++result.closedParts;
      continue;
    }
    ++result.openParts;
    // Turning the part then changes fewer faces: with 7 of 10 reversed, it leaves only 3 different
    // from the source. A tie is not turned.
    const bool turnKeepsSource = 2 * reversed[p] > faces[p];
    if (keepOpen) {
      turnPart[p] = turnKeepsSource;
    } else if (std::abs(volume[p]) >= 0.5 * spread[p] && spread[p] > 0) {
      // The faces enclose the centre well enough to trust the sign. Cones of 3 and -1 give volume
      // 2 and spread 4, which just reaches the half.
      turnPart[p] = volume[p] < 0;
    } else {
      // Follows the source's majority winding, or its opposite when the closed parts showed the
      // source to be inside out.
      turnPart[p] = turnKeepsSource != sourceReversed;
    }
    result.twisted += twisted[p];
  }
  for (std::uint32_t f = 0; f < n; ++f) {
    // A reversal in the walk and a turn of the whole part cancel out, so only faces that really
    // differ from the source are changed and counted.
    if (reverse[f] != turnPart[part[f]]) {
      Reverse(mesh.faces[f]);
      ++result.turned;
    }
  }
  return result;
}

Vec3 EnclosingCentre(const std::vector<Vec3>& points) {
  if (points.empty()) return {0, 0, 0};
  Vec3 lo = points[0], hi = points[0];
  for (const Vec3& p : points) {
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], p[k]);
      hi[k] = std::max(hi[k], p[k]);
    }
  }
  auto radius = [&points](const Vec3& c) {
    double r = 0;
    for (const Vec3& p : points) r = std::max(r, Length(Minus(p, c)));
    return r;
  };
  const Vec3 box{(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
  // Steps towards the farthest point with shrinking steps approach the smallest ball.
  Vec3 c = box;
  constexpr int Steps = 2000;
  for (int i = 1; i <= Steps; ++i) {
    const Vec3* far = &points[0];
    // Below any squared distance, so the first point is taken even when it lies on c itself.
    double farthest = -1;
    for (const Vec3& p : points) {
      const double d = Dot(Minus(p, c), Minus(p, c));
      if (d > farthest) {
        farthest = d;
        far = &p;
      }
    }
    // The first step goes half of the way, the second a third, and so on, so later steps disturb
    // the centre less and less.
    for (int k = 0; k < 3; ++k) c[k] += ((*far)[k] - c[k]) / (i + 1);
  }
  // The walk only approximates, so the box's centre is kept unless the walk found a smaller
  // radius.
  return radius(c) < radius(box) ? c : box;
}

std::size_t SplitEdge(Mesh& mesh, std::uint32_t u, std::uint32_t v) {
  // These references hold only until the push_back below, which may move the points; the middle is
  // computed before that happens.
  const Vec3& a = mesh.points[u];
  const Vec3& b = mesh.points[v];
  const auto middle = static_cast<std::uint32_t>(mesh.points.size());
  mesh.points.push_back({(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2});
  std::size_t added = 0;
  // Fixed before the loop, so the halves appended below are not visited.
  const std::size_t count = mesh.faces.size();
  for (std::size_t f = 0; f < count; ++f) {
    for (int k = 0; k < 3; ++k) {
      Triangle& face = mesh.faces[f];
      // Copies, because push_back may move the faces and leave the reference dangling.
      const std::uint32_t p = face[k], q = face[(k + 1) % 3], r = face[(k + 2) % 3];
      if (!((p == u && q == v) || (p == v && q == u))) continue;
      // p-q-r becomes p-m-r and m-q-r, both keeping the winding.
      face = {p, middle, r};
      mesh.faces.push_back({middle, q, r});
      ++added;
      break;
    }
  }
  // The number of faces split, 2 for an ordinary inner edge. If no face has the edge it is 0,
  // though the middle point has been added.
  return added;
}

std::size_t UsedPointCount(const Mesh& mesh) {
  std::vector<bool> used(mesh.points.size(), false);
  std::size_t count = 0;
  for (const Triangle& face : mesh.faces) {
    for (std::uint32_t v : face) {
      // A point shared by several faces counts once, at its first use.
      if (!used[v]) ++count;
      used[v] = true;
    }
  }
  return count;
}

}  // namespace tool
