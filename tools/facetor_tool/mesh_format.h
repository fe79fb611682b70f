// Telling a mesh file from an object file by what it holds, so that a mesh handed to check or
// info gets the way to bring it in rather than the loader's refusal.
#pragma once

#include <optional>
#include <string>

namespace tool {

// The format of a mesh file, such as "STL" or "Wavefront OBJ", recognised by its content, or by
// a name ending the import library reads when the content says nothing; nothing for any other
// file. An object file is never taken for a mesh.
std::optional<std::string> MeshFormat(const std::string& path);

// What a mesh file handed over as an object file is, and how to bring it in.
struct MeshAdvice {
  std::string what;  // "this is a mesh (STL), not an object file"
  std::string how;   // "`facetor_tool view FILE` shows it, `facetor_tool convert ...` ..."
};

// The advice for a mesh file of that format; flat names facetor_flat's view.
MeshAdvice AdviceForMesh(const std::string& path, const std::string& format, bool flat);

}  // namespace tool
