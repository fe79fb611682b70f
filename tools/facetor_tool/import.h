// Reading a mesh file of any format the import library knows into the engine's frame.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "tools/facetor_tool/mesh.h"
#include "tools/facetor_tool/progress.h"

namespace tool {

// Which axis of the source points up; the source is taken as right-handed with the viewer on
// its +z side when y is up.
enum class UpAxis { PlusX, MinusX, PlusY, MinusY, PlusZ, MinusZ };

// Reads an up axis such as "y", "+z" or "-x".
std::optional<UpAxis> ParseUpAxis(const std::string& text);

struct Imported {
  Mesh mesh;                // triangles only, in the engine's frame, welded
  std::size_t faces = 0;    // triangles in the source after triangulation
  std::size_t corners = 0;  // points of the source's meshes, before welding
  std::size_t skipped = 0;  // points and lines, which make no faces
  CleanCounts cleaned;
};

// Reads the file; gives nothing and the reason in error when it cannot.
std::optional<Imported> ImportMesh(const std::string& path, UpAxis up, Progress& progress,
                                   std::string& error);

}  // namespace tool
