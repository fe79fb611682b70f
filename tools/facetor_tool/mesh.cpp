#include "tools/facetor_tool/mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <queue>

namespace tool {

namespace {

// The bits of a place, with -0 taken as 0, as a key for welding.
struct PlaceKey {
  std::uint64_t bits[3];
  bool operator==(const PlaceKey&) const = default;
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

// Mixes the bits of a number into all of them (the finaliser of splitmix64).
std::uint64_t Mix(std::uint64_t h) {
  h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ULL;
  h = (h ^ (h >> 27)) * 0x94D049BB133111EBULL;
  return h ^ (h >> 31);
}

// Hashes three numbers.
std::uint64_t HashOf(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  return Mix(a + Mix(b + Mix(c)));
}

// An open-addressing table of entry numbers, each standing for a key that the caller derives
// from it: one flat array where a node per entry would cost an allocation and a cache miss. Each
// slot keeps the high half of its key's hash beside the entry, so that the key itself is looked
// at only when that matches.
class EntryTable {
 public:
  static constexpr std::uint32_t Empty = UINT32_MAX;

  // Room for the number of entries at most half full.
  explicit EntryTable(std::size_t entries) {
    std::size_t size = 16;
    while (size < 2 * entries) size *= 2;
    slots_.assign(size, Slot{Empty, 0});
    mask_ = size - 1;
  }

  // Starts bringing the slot where a search for the hash begins into the cache.
  void Prefetch(std::uint64_t hash) const { __builtin_prefetch(&slots_[hash & mask_], 1); }

  // The entry whose key the test says is the one hashed, or the slot where it belongs, which
  // the caller then fills.
  template <typename SameKey>
  std::uint32_t& Find(std::uint64_t hash, SameKey same) {
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
      Slot& slot = slots_[at];
      if (slot.entry == Empty) {
        slot.tag = tag;
        return slot.entry;
      }
      if (slot.tag == tag && same(slot.entry)) return slot.entry;
    }
  }

 private:
  struct Slot {
    std::uint32_t entry;
    std::uint32_t tag;  // the high half of the hash of the entry's key
  };
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
};

// How many entries ahead of the one looked up the table is asked to bring a slot in: enough to
// hide the wait for memory behind the work on the entries between.
constexpr std::size_t LookAhead = 16;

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
  const std::size_t n = mesh.points.size();
  std::vector<std::uint32_t> same(n);
  std::vector<Vec3> welded;
  {
    const auto hashOf = [&mesh](std::size_t i) {
      const PlaceKey key = KeyOf(mesh.points[i]);
      return HashOf(key.bits[0], key.bits[1], key.bits[2]);
    };
    EntryTable places(n);
    for (std::size_t i = 0; i < std::min(n, LookAhead); ++i) places.Prefetch(hashOf(i));
    for (std::size_t i = 0; i < n; ++i) {
      if (i + LookAhead < n) places.Prefetch(hashOf(i + LookAhead));
      const PlaceKey key = KeyOf(mesh.points[i]);
      std::uint32_t& entry = places.Find(HashOf(key.bits[0], key.bits[1], key.bits[2]),
                                         [&](std::uint32_t w) { return KeyOf(welded[w]) == key; });
      if (entry == EntryTable::Empty) {
        entry = static_cast<std::uint32_t>(welded.size());
        welded.push_back(mesh.points[i]);
      }
      same[i] = entry;
    }
  }
  counts.welded = n - welded.size();
  mesh.points = std::move(welded);

  // Faces are compared turned to start at their smallest point.
  auto turned = [](Triangle face) {
    std::rotate(face.begin(), std::min_element(face.begin(), face.end()), face.end());
    return face;
  };
  for (Triangle& face : mesh.faces)
    for (std::uint32_t& v : face) v = same[v];
  const auto hashOf = [&](const Triangle& face) {
    const Triangle key = turned(face);
    return HashOf(key[0], key[1], key[2]);
  };
  const std::size_t faces = mesh.faces.size();
  EntryTable seen(faces);
  for (std::size_t f = 0; f < std::min(faces, LookAhead); ++f) seen.Prefetch(hashOf(mesh.faces[f]));
  std::vector<Triangle> kept;
  kept.reserve(faces);
  for (std::size_t f = 0; f < faces; ++f) {
    if (f + LookAhead < faces) seen.Prefetch(hashOf(mesh.faces[f + LookAhead]));
    const Triangle face = mesh.faces[f];
    if (face[0] == face[1] || face[1] == face[2] || face[0] == face[2]) {
      ++counts.degenerate;
      continue;
    }
    const Vec3 a = Minus(mesh.points[face[1]], mesh.points[face[0]]);
    const Vec3 b = Minus(mesh.points[face[2]], mesh.points[face[0]]);
    // Corners within a billionth of a radian of one line make no face.
    if (!(Length(Cross(a, b)) > 1e-9 * Length(a) * Length(b))) {
      ++counts.degenerate;
      continue;
    }
    const Triangle key = turned(face);
    std::uint32_t& entry = seen.Find(HashOf(key[0], key[1], key[2]),
                                     [&](std::uint32_t k) { return turned(kept[k]) == key; });
    if (entry != EntryTable::Empty) {
      ++counts.repeated;
      continue;
    }
    entry = static_cast<std::uint32_t>(kept.size());
    kept.push_back(face);
  }
  mesh.faces = std::move(kept);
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

Neighbours NeighboursOf(const std::vector<Triangle>& faces) {
  std::size_t points = 0;
  for (const Triangle& face : faces)
    for (std::uint32_t v : face) points = std::max<std::size_t>(points, std::size_t{v} + 1);
  // The faces around each point, in face order: around[start[p] .. start[p + 1]).
  std::vector<std::uint32_t> start(points + 1, 0);
  for (const Triangle& face : faces)
    for (std::uint32_t v : face) ++start[v + 1];
  for (std::size_t p = 1; p < start.size(); ++p) start[p] += start[p - 1];
  std::vector<std::uint32_t> around(start.back());
  {
    std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
    for (std::uint32_t f = 0; f < faces.size(); ++f)
      for (std::uint32_t v : faces[f]) around[next[v]++] = f;
  }
  Neighbours result;
  result.across.resize(faces.size() * 3);
  result.sharing.resize(faces.size() * 3);
  for (std::uint32_t f = 0; f < faces.size(); ++f) {
    for (int k = 0; k < 3; ++k) {
      // The faces around the end with fewer of them that also have the other end.
      std::uint32_t a = faces[f][k], b = faces[f][(k + 1) % 3];
      if (start[a + 1] - start[a] > start[b + 1] - start[b]) std::swap(a, b);
      std::size_t sharing = 1;
      std::uint32_t lowest = NoFace, previous = NoFace;
      for (std::uint32_t i = start[a]; i < start[a + 1]; ++i) {
        const std::uint32_t g = around[i];
        if (g == f || g == previous) continue;  // a face that names the point twice
        previous = g;
        const Triangle& t = faces[g];
        if (t[0] != b && t[1] != b && t[2] != b) continue;
        ++sharing;
        lowest = std::min(lowest, g);
      }
      result.across[3 * f + k] = lowest;
      result.sharing[3 * f + k] = static_cast<std::uint8_t>(std::min<std::size_t>(sharing, 255));
      // The face of the lowest number that has the edge counts it.
      if (lowest > f) {
        result.borderEdges += sharing == 1;
        result.branchEdges += sharing > 2;
      }
    }
  }
  return result;
}

Orientation Orient(Mesh& mesh, bool keepOpen) {
  return Orient(mesh, keepOpen, NeighboursOf(mesh.faces));
}

Orientation Orient(Mesh& mesh, bool keepOpen, const Neighbours& neighbours) {
  Orientation result;
  const std::size_t n = mesh.faces.size();
  result.borderEdges = neighbours.borderEdges;
  result.branchEdges = neighbours.branchEdges;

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
        const std::uint32_t g = neighbours.across[3 * f + k];
        if (neighbours.sharing[3 * f + k] != 2) {
          open[id] = true;
          continue;
        }
        const bool runsF = RunsUp(mesh.faces[f], edge) != reverse[f];
        const bool wantG = !runsF;  // g must run the edge the other way
        const bool flipG = RunsUp(mesh.faces[g], edge) != wantG;
        if (part[g] < 0) {
          part[g] = id;
          reverse[g] = flipG;
          queue.push(g);
        } else if (reverse[g] != flipG) {
          twisted[id] = true;
        }
      }
    }
  }

  // Decide each part's outside.
  const std::size_t parts = twisted.size();
  std::vector<double> volume(parts, 0), spread(parts, 0);
  std::vector<std::size_t> faces(parts, 0), reversed(parts, 0);
  std::vector<Vec3> centre(parts, Vec3{0, 0, 0});
  std::vector<std::size_t> corners(parts, 0);
  for (std::uint32_t f = 0; f < n; ++f) {
    for (std::uint32_t v : mesh.faces[f])
      for (int k = 0; k < 3; ++k) centre[part[f]][k] += mesh.points[v][k];
    corners[part[f]] += 3;
  }
  for (std::size_t p = 0; p < parts; ++p)
    for (int k = 0; k < 3; ++k) centre[p][k] /= static_cast<double>(corners[p]);
  for (std::uint32_t f = 0; f < n; ++f) {
    Triangle face = mesh.faces[f];
    if (reverse[f]) Reverse(face);
    const int p = part[f];
    const Vec3 a = Minus(mesh.points[face[0]], centre[p]);
    const Vec3 b = Minus(mesh.points[face[1]], centre[p]);
    const Vec3 c = Minus(mesh.points[face[2]], centre[p]);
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
    closedAgainstSource += turnPart[p] ? faces[p] - reversed[p] : reversed[p];
  }
  const bool sourceReversed = !keepOpen && 2 * closedAgainstSource > closedFaces;
  for (std::size_t p = 0; p < parts; ++p) {
    if (!open[p] && !twisted[p]) {
      ++result.closedParts;
      continue;
    }
    ++result.openParts;
    const bool turnKeepsSource = 2 * reversed[p] > faces[p];
    if (keepOpen) {
      turnPart[p] = turnKeepsSource;
    } else if (std::abs(volume[p]) >= 0.5 * spread[p] && spread[p] > 0) {
      turnPart[p] = volume[p] < 0;
    } else {
      turnPart[p] = turnKeepsSource != sourceReversed;
    }
    result.twisted += twisted[p];
  }
  for (std::uint32_t f = 0; f < n; ++f) {
    if (reverse[f] != turnPart[part[f]]) {
      Reverse(mesh.faces[f]);
      ++result.turned;
    }
  }
  return result;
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
