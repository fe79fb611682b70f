#include "app/file_kind.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// Enough of any object file to reach its POINTS: line, and of any mesh to know it.
constexpr std::size_t PrefixBytes = std::size_t{1} << 20;

// The endings of the mesh formats facetor_tool reads that people meet most.
constexpr std::array<std::string_view, 17> MeshEndings = {
    ".obj",   ".stl", ".ply", ".off", ".glb", ".gltf", ".fbx", ".dae", ".3ds",
    ".blend", ".3mf", ".x3d", ".lwo", ".ase", ".ms3d", ".amf", ".wrl"};

// The first bytes of a file, at most PrefixBytes of them; nothing when it cannot be read.
std::optional<std::string> Prefix(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(PrefixBytes, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// Whether wanted accepts a line of the text, the text cut at each LF (a CR before it stays).
bool HasLine(std::string_view text, auto&& wanted) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    if (wanted(text.substr(at, end - at))) return true;
    at = end + 1;
  }
  return false;
}

// Whether the text holds a POINTS: line ended by the given byte, begun where a line of that
// ending begins: after an LF for LF alone; for the loader's CR, after a CR or a CR LF.
bool HasPointsLine(std::string_view text, char ending) {
  const std::string header = std::string("POINTS:") + ending;
  for (std::size_t at = text.find(header); at != std::string_view::npos;
       at = text.find(header, at + 1)) {
    if (at == 0) return true;
    if (ending == '\n' && text[at - 1] == '\n') return true;
    if (ending == '\r' &&
        (text[at - 1] == '\r' || (text[at - 1] == '\n' && at >= 2 && text[at - 2] == '\r')))
      return true;
  }
  return false;
}

// Whether the first bytes are those of a mesh format: binary glTF, FBX and Blender by their
// magic, PLY and OFF by their first line, ASCII STL by its solid and facets, binary STL by its
// size, OBJ by its vertex and face lines.
bool LooksLikeMesh(std::string_view bytes, std::uintmax_t size) {
  auto startsWith = [&](std::string_view start) { return bytes.starts_with(start); };
  if (startsWith("glTF") || startsWith("Kaydara FBX Binary") || startsWith("BLENDER")) return true;
  if (startsWith("ply\n") || startsWith("ply\r\n") || startsWith("OFF") || startsWith("COFF") ||
      startsWith("NOFF"))
    return true;
  if (startsWith("solid") && bytes.find("facet") != std::string_view::npos) return true;
  if (size >= 84 && bytes.size() >= 84) {
    const auto byte = [&](int i) { return std::uint32_t{static_cast<unsigned char>(bytes[i])}; };
    const std::uint32_t triangles = byte(80) | byte(81) << 8 | byte(82) << 16 | byte(83) << 24;
    if (size == 84 + std::uintmax_t{50} * triangles) return true;
  }
  auto obj = [&](char kind) {
    return HasLine(bytes, [&](std::string_view line) {
      return line.size() > 2 && line[0] == kind && line[1] == ' ';
    });
  };
  return obj('v') && obj('f');
}

// Whether the ending of the name is one of a mesh format.
bool HasMeshEnding(const std::string& name) {
  std::string ending = fs::path(name).extension().string();
  std::transform(ending.begin(), ending.end(), ending.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::find(MeshEndings.begin(), MeshEndings.end(), ending) != MeshEndings.end();
}

}  // namespace

FileKind KindOfFile(const std::string& name) {
  std::error_code error;
  const fs::file_status status = fs::status(name, error);
  if (!fs::exists(status)) return FileKind::Missing;
  if (!fs::is_regular_file(status)) return FileKind::Other;
  const std::uintmax_t size = fs::file_size(name, error);
  const std::optional<std::string> bytes = Prefix(name);
  if (!bytes) return FileKind::Other;
  // The loader ends a line at CR: a POINTS: line that an LF alone ends is one it never sees,
  // and a file with a POINTS: line it does see is an object file, whatever its name.
  if (HasPointsLine(*bytes, '\r')) return FileKind::Other;
  if (HasPointsLine(*bytes, '\n')) return FileKind::LfObjectFile;
  if (HasMeshEnding(name) || LooksLikeMesh(*bytes, error ? 0 : size)) return FileKind::Mesh;
  return FileKind::Other;
}
