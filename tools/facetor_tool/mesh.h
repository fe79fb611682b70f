// A triangle mesh on its way to an object file, and the repairs it gets on the way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/facetor_tool/vec3.h"

namespace tool {

using Triangle = std::array<std::uint32_t, 3>;  // 0-based point numbers

struct Mesh {
  std::vector<Vec3> points;
  std::vector<Triangle> faces;
};

// What cleaning removed.
struct CleanCounts {
  std::size_t welded = 0;      // points that were copies of another
  std::size_t degenerate = 0;  // faces that named a point twice or had no area
  std::size_t repeated = 0;    // faces that repeated another face
};

// Welds points at the same place, drops faces without area and repeated faces, and drops the
// points no face uses.
CleanCounts Clean(Mesh& mesh);

// Drops the points that no face uses, keeping the order of the rest.
void DropUnusedPoints(Mesh& mesh);

// What lies across every edge of every face, for the edge from corner k to corner k + 1 of face
// f at 3f + k: how many faces have it (up to 255), and the other face of the lowest number that
// has it (NoFace when none does); and those edges counted once. Linear in the faces.
inline constexpr std::uint32_t NoFace = UINT32_MAX;
struct Neighbours {
  std::vector<std::uint32_t> across;
  std::vector<std::uint8_t> sharing;
  std::size_t borderEdges = 0;  // edges that one face has
  std::size_t branchEdges = 0;  // edges that more than two faces have
};
Neighbours NeighboursOf(const std::vector<Triangle>& faces);

// How the faces were turned to run clockwise seen from outside.
struct Orientation {
  std::size_t closedParts = 0;  // connected parts without border: decided by signed volume
  std::size_t openParts = 0;    // parts with a border: the source's winding is kept, a guess
  std::size_t borderEdges = 0;  // edges with a face on one side only
  std::size_t branchEdges = 0;  // edges shared by more than two faces
  std::size_t turned = 0;       // faces whose corners were reversed
  std::size_t twisted = 0;      // parts that cannot be wound consistently (a Moebius strip)
  // One phrase for the summary line.
  std::string Phrase() const;
};

// Winds every connected part consistently, then turns closed parts so that they enclose a
// positive volume. An open part that nearly closes around its middle is turned the same way;
// any other keeps the winding most of its faces came with, unless the closed parts showed that
// winding to be reversed. With keepOpen, every open part keeps its faces' winding: for a mesh
// that was oriented before.
Orientation Orient(Mesh& mesh, bool keepOpen = false);
// The same with what lies across each edge found before, by NeighboursOf(mesh.faces).
Orientation Orient(Mesh& mesh, bool keepOpen, const Neighbours& neighbours);

// Splits the edge u-v at its middle, in every face that has it; gives the faces added.
std::size_t SplitEdge(Mesh& mesh, std::uint32_t u, std::uint32_t v);

// The number of different points the faces name.
std::size_t UsedPointCount(const Mesh& mesh);

}  // namespace tool
