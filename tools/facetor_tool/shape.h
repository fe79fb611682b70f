// What a mesh is to the programs, judged in one place for convert, check and info alike: which
// faces are two-sided, and whether the other faces close and run clockwise seen from outside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/facetor_tool/fit.h"
#include "tools/mesh_check/mesh_check.h"

namespace tool {

// An edge of a one-sided face that keeps its part from closing.
struct EdgeFinding {
  enum class Kind {
    Border,   // no other face has it
    SameWay,  // a second face runs it the same way
    Branch,   // three or more faces have it and do not pair up
  };
  Kind kind;
  std::size_t face;       // index into the faces judged
  std::int32_t from, to;  // the edge as the face runs it
  std::size_t other = 0;  // SameWay: the earlier face; Branch: how many faces have it
};

// The shape of a mesh. A face written twice, the second time reversed on points of its own, is
// two-sided: the programs show it from both sides, so it is neither open nor wound against a
// neighbour. The other faces, one-sided, fall into parts joined by shared edges; each part is
// closed or open, and a closed part runs clockwise seen from outside when it encloses a
// positive volume.
struct Shape {
  std::size_t faces = 0;           // the faces judged
  std::size_t clockwiseParts = 0;  // closed one-sided parts enclosing a positive volume
  std::size_t insideOutParts = 0;  // closed, enclosing a negative one: the programs show inside
  std::size_t flatParts = 0;       // closed, enclosing no volume
  std::size_t openParts = 0;       // one-sided parts with a border edge
  std::size_t borderEdges = 0;     // edges that one one-sided face alone has
  std::size_t tangledParts = 0;    // parts without a border where faces run an edge alike
  std::size_t sameWayEdges = 0;    // edges that a second face runs the same way
  std::size_t branchedParts = 0;   // parts without a border or such an edge, where faces branch
  std::size_t branchEdges = 0;     // edges where three or more faces do not pair up
  std::size_t twoSidedFaces = 0;   // faces with a reversed copy, each pair counted once
  std::size_t samePointPairs = 0;  // of those: copies on the same points, whose normals cancel
  // For each face, the earlier face it is the reversed copy of.
  std::vector<std::optional<std::size_t>> backOf;
  // The edges of one-sided faces that break the closure, in the order of the faces.
  std::vector<EdgeFinding> edgeFindings;

  // The shape in words, the same wherever the tool says it: "closed, every face clockwise seen
  // from outside", "two-sided: every face also written reversed on points of its own", ...
  std::string Words() const;
};

// Judges faces that each name three different points (numbers from 1) of the mesh.
Shape JudgeShape(const std::vector<mesh_check::Point>& points,
                 const std::vector<mesh_check::Face>& faces);

// Judges a mesh as it will be written to an object file.
Shape JudgeShape(const IntMesh& mesh);

}  // namespace tool
