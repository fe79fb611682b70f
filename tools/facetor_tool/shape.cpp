#include "tools/facetor_tool/shape.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace tool {

namespace {

using mesh_check::Face;
using mesh_check::Point;

// A face's corners by place, turned to start at the smallest place: the same for every turn of
// one face, different for the face reversed.
using Places = std::array<Point, 3>;

// Hashes the places of a face.
struct PlacesHash {
  std::size_t operator()(const Places& places) const {
    std::uint64_t hash = 1469598103934665603u;
    for (const Point& p : places)
      for (std::int64_t c : p) hash = (hash ^ static_cast<std::uint64_t>(c)) * 1099511628211u;
    return static_cast<std::size_t>(hash);
  }
};

// The places of the corners in the order given, turned to start at the smallest.
Places PlacesOf(const std::vector<Point>& points, std::int32_t a, std::int32_t b, std::int32_t c) {
  Places places{points[a - 1], points[b - 1], points[c - 1]};
  std::rotate(places.begin(), std::min_element(places.begin(), places.end()), places.end());
  return places;
}

// The root of a part in the union of faces.
std::size_t Root(std::vector<std::size_t>& parent, std::size_t f) {
  while (parent[f] != f) f = parent[f] = parent[parent[f]];
  return f;
}

// An edge without its direction.
std::uint64_t EdgeKey(std::int32_t u, std::int32_t v) {
  if (u > v) std::swap(u, v);
  return static_cast<std::uint64_t>(u) << 32 | static_cast<std::uint32_t>(v);
}

// "1 part", "2 parts".
std::string Count(std::size_t n, const std::string& word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// Pairs every face with an earlier one that has the same places reversed: its back side.
void FindBackSides(const std::vector<Point>& points, const std::vector<Face>& faces, Shape& shape) {
  std::unordered_map<Places, std::vector<std::size_t>, PlacesHash> fronts;  // still unpaired
  fronts.reserve(faces.size());
  for (std::size_t g = 0; g < faces.size(); ++g) {
    const Face& face = faces[g];
    auto at = fronts.find(PlacesOf(points, face[0], face[2], face[1]));
    if (at == fronts.end() || at->second.empty()) {
      fronts[PlacesOf(points, face[0], face[1], face[2])].push_back(g);
      continue;
    }
    const std::size_t f = at->second.back();
    at->second.pop_back();
    shape.backOf[g] = f;
    ++shape.twoSidedFaces;
    const bool shares = std::any_of(face.begin(), face.end(), [&](std::int32_t v) {
      return std::find(faces[f].begin(), faces[f].end(), v) != faces[f].end();
    });
    shape.samePointPairs += shares;
  }
}

}  // namespace

Shape JudgeShape(const std::vector<Point>& points, const std::vector<Face>& faces) {
  Shape shape;
  shape.faces = faces.size();
  shape.backOf.resize(faces.size());
  FindBackSides(points, faces, shape);
  std::vector<bool> twoSided(faces.size(), false);
  for (std::size_t g = 0; g < faces.size(); ++g) {
    if (!shape.backOf[g]) continue;
    twoSided[g] = true;
    twoSided[*shape.backOf[g]] = true;
  }

  // The one-sided faces, joined into parts by their edges.
  std::vector<std::size_t> oneSided;
  std::vector<Face> oneSidedFaces;
  for (std::size_t f = 0; f < faces.size(); ++f) {
    if (twoSided[f]) continue;
    oneSided.push_back(f);
    oneSidedFaces.push_back(faces[f]);
  }
  // Each edge with the first face that has it and how many run it each way.
  struct EdgeUse {
    std::size_t first;
    std::size_t up = 0, down = 0;  // from the smaller point to the larger, and back
  };
  std::vector<std::size_t> parent(oneSided.size());
  std::iota(parent.begin(), parent.end(), 0);
  std::unordered_map<std::uint64_t, EdgeUse> edges;
  edges.reserve(oneSided.size() * 2);
  for (std::size_t i = 0; i < oneSided.size(); ++i) {
    const Face& face = oneSidedFaces[i];
    for (int k = 0; k < 3; ++k) {
      const std::int32_t u = face[k], v = face[(k + 1) % 3];
      auto [at, fresh] = edges.try_emplace(EdgeKey(u, v), EdgeUse{i});
      ++(u < v ? at->second.up : at->second.down);
      if (!fresh) parent[Root(parent, i)] = Root(parent, at->second.first);
    }
  }

  // A border edge is one that a face alone has. An edge that as many faces run one way as the
  // other closes, however many meet there; two that run it alike are wound against each other,
  // and three or more that do not pair up branch.
  const mesh_check::Closure closure = mesh_check::CheckClosure(points, oneSidedFaces);
  std::vector<bool> open(oneSided.size(), false), tangled(oneSided.size(), false),
      branched(oneSided.size(), false);
  std::unordered_set<std::uint64_t> branches;
  for (const mesh_check::EdgeFault& fault : closure.faults) {
    const std::size_t part = Root(parent, fault.face);
    const std::uint64_t key = EdgeKey(fault.from, fault.to);
    const EdgeUse& use = edges.at(key);
    const std::size_t count = use.up + use.down;
    EdgeFinding finding{EdgeFinding::Kind::Border, oneSided[fault.face], fault.from, fault.to};
    if (count == 1) {
      open[part] = true;
      ++shape.borderEdges;
    } else if (use.up == use.down) {
      continue;
    } else if (count == 2) {
      if (fault.open) continue;  // the second face says it
      tangled[part] = true;
      ++shape.sameWayEdges;
      finding.kind = EdgeFinding::Kind::SameWay;
      finding.other = oneSided[*fault.sameWayAs];
    } else {
      if (!branches.insert(key).second) continue;
      branched[part] = true;
      finding.kind = EdgeFinding::Kind::Branch;
      finding.other = count;
    }
    shape.edgeFindings.push_back(finding);
  }
  shape.branchEdges = branches.size();

  std::vector<mesh_check::Volume6> volume(oneSided.size());
  for (std::size_t i = 0; i < oneSided.size(); ++i) {
    const Face& face = oneSidedFaces[i];
    volume[Root(parent, i)].Add(
        mesh_check::Volume6Term(points[face[0] - 1], points[face[1] - 1], points[face[2] - 1]));
  }
  for (std::size_t i = 0; i < oneSided.size(); ++i) {
    if (Root(parent, i) != i) continue;
    if (open[i]) {
      ++shape.openParts;
    } else if (tangled[i]) {
      ++shape.tangledParts;
    } else if (branched[i]) {
      ++shape.branchedParts;
    } else if (volume[i] > 0) {
      ++shape.clockwiseParts;
    } else if (volume[i] < 0) {
      ++shape.insideOutParts;
    } else {
      ++shape.flatParts;
    }
  }
  return shape;
}

Shape JudgeShape(const IntMesh& mesh) {
  std::vector<Point> points;
  points.reserve(mesh.points.size());
  for (const auto& p : mesh.points) points.push_back({p[0], p[1], p[2]});
  std::vector<Face> faces;
  faces.reserve(mesh.faces.size());
  for (const Triangle& t : mesh.faces)
    faces.push_back({static_cast<std::int32_t>(t[0] + 1), static_cast<std::int32_t>(t[1] + 1),
                     static_cast<std::int32_t>(t[2] + 1)});
  return JudgeShape(points, faces);
}

std::string Shape::Words() const {
  if (faces == 0) return "no faces";
  const std::size_t closed = clockwiseParts + insideOutParts + flatParts;
  const std::size_t parts = closed + openParts + tangledParts + branchedParts;
  // One kind alone reads as a whole: "closed, ...", "open (...)", "two-sided: ...".
  if (parts == 0) {
    std::string words = "two-sided: every face also written reversed";
    if (samePointPairs == twoSidedFaces) return words + " on the same points";
    words += " on points of its own";
    if (samePointPairs > 0) words += ", " + std::to_string(samePointPairs) + " on the same points";
    return words;
  }
  if (twoSidedFaces == 0 && parts == 1) {
    if (clockwiseParts == 1) return "closed, every face clockwise seen from outside";
    if (insideOutParts == 1)
      return "closed but turned inside out (anticlockwise seen from outside): the programs show "
             "the inside";
    if (flatParts == 1) return "closed, enclosing no volume";
    if (openParts == 1)
      return "open (" + Count(borderEdges, "border edge") + "): seen from behind it vanishes";
  }
  if (twoSidedFaces == 0 && clockwiseParts == parts)
    return "closed (" + Count(parts, "part") + "), every face clockwise seen from outside";
  std::vector<std::string> said;
  if (clockwiseParts > 0)
    said.push_back(Count(clockwiseParts, "closed part") + " clockwise seen from outside");
  if (insideOutParts > 0)
    said.push_back(Count(insideOutParts, "closed part") +
                   " turned inside out (anticlockwise seen from outside)");
  if (flatParts > 0) said.push_back(Count(flatParts, "closed part") + " enclosing no volume");
  if (openParts > 0) {
    said.push_back(Count(openParts, "open part") + " (" + Count(borderEdges, "border edge") +
                   ") that vanish seen from behind");
  }
  if (tangledParts > 0)
    said.push_back(Count(tangledParts, "part") + " wound inconsistently at " +
                   Count(sameWayEdges, "edge"));
  if (branchedParts > 0)
    said.push_back(Count(branchedParts, "part") + " branching at " + Count(branchEdges, "edge"));
  if (twoSidedFaces > 0) {
    said.push_back(
        Count(twoSidedFaces, "face") + " two-sided" +
        (samePointPairs > 0 ? ", " + std::to_string(samePointPairs) + " on the same points" : ""));
  }
  std::string words;
  for (const std::string& part : said) words += (words.empty() ? "" : "; ") + part;
  return words;
}

}  // namespace tool
