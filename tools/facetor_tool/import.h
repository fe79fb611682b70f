// Reading a mesh file of any format the import library knows into the engine's frame.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "tools/facetor_tool/mesh.h"
#include "tools/facetor_tool/progress.h"

namespace tool {

// Which axis of the source points up; the source is taken as right-handed with the viewer on
// its +z side when y is up.
enum class UpAxis { PlusX, MinusX, PlusY, MinusY, PlusZ, MinusZ };

// Reads an up axis such as "y", "+z" or "-x".
std::optional<UpAxis> ParseUpAxis(const std::string& text);

// The axis as the tool's options write it: "y", "-z".
std::string UpAxisName(UpAxis up);

// Turns a point of the source so that its up axis becomes +y, keeping the hand of the frame.
Vec3 TurnUp(const Vec3& p, UpAxis up);

struct Imported {
  Mesh mesh;                      // triangles only, in the engine's frame, welded
  std::size_t faces = 0;          // triangles in the source after triangulation
  std::size_t corners = 0;        // points of the source's meshes, before welding
  std::size_t skipped = 0;        // points and lines, which make no faces
  std::size_t unusable = 0;       // points that are not finite (NaN, infinity) or beyond 1e60
  std::size_t unusableFaces = 0;  // the faces that used them, left out
  CleanCounts cleaned;
  UpAxis up = UpAxis::PlusY;
  std::string upWhy;  // where the up axis came from: "--up", "the file's metadata", ...
  // Why files the mesh refers to were not read, each a phrase with the file as its subject:
  // "refers to a.mtl, which was not read: it is a FIFO, ...".
  std::vector<std::string> refused;
  // Object files only.
  bool objectFile = false;
  std::string title;             // the file's title line, when it has one
  bool lfLineEnds = false;       // some lines ended with LF alone
  std::size_t outsideFaces = 0;  // faces naming a point the file does not give, left out
};

// Reads the file; gives nothing and the reason in error when it cannot. Without an up axis the
// file's own is taken where its format records one, else y.
std::optional<Imported> ImportMesh(const std::string& path, std::optional<UpAxis> up,
                                   Progress& progress, std::string& error);

}  // namespace tool
