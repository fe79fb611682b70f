#include "tools/facetor_tool/mesh_format.h"

#include <algorithm>
#include <assimp/Importer.hpp>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>

#include "tools/facetor_tool/cli.h"
#include "tools/facetor_tool/input_file.h"
#include "tools/facetor_tool/object_input.h"

namespace tool {

namespace {

// How much of a file its format is read from.
constexpr std::size_t HeadBytes = 1 << 16;

// Name endings the import library reads that name many other kinds of file too.
const std::set<std::string> GenericEndings = {".xml", ".raw", ".bin", ".dat", ".txt"};

// The little-endian 32-bit number at offset at.
std::uint32_t Word32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int k = 3; k >= 0; --k) value = value << 8 | static_cast<unsigned char>(bytes[at + k]);
  return value;
}

// True when the text starts with the prefix.
bool Starts(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// True when the head reads as a Wavefront OBJ file: vertices and faces, and nearly every other
// line one of the format's own statements.
bool LooksLikeObj(const std::string& head) {
  static const std::set<std::string> statements = {
      "v",    "vt",   "vn",         "vp",        "f",      "l",     "p",        "o",
      "g",    "s",    "usemtl",     "mtllib",    "cstype", "deg",   "curv",     "curv2",
      "surf", "parm", "end",        "trim",      "hole",   "bevel", "c_interp", "d_interp",
      "lod",  "mg",   "shadow_obj", "trace_obj", "maplib", "usemap"};
  std::istringstream lines(head);
  std::string line;
  std::size_t vertices = 0, faces = 0, known = 0, other = 0;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string first;
    if (!(words >> first) || first[0] == '#') continue;
    if (first == "v") {
      double x, y, z;
      if (words >> x >> y >> z) ++vertices;
    }
    faces += first == "f";
    (statements.contains(first) ? known : other) += 1;
  }
  return vertices >= 3 && faces >= 1 && other * 10 <= known;
}

// The format the head of a file of that size shows, if any.
std::optional<std::string> FormatOf(const std::string& head, std::uintmax_t size) {
  if (Starts(head, "glTF")) return "glTF binary";
  if (Starts(head, "BLENDER")) return "Blender";
  if (Starts(head, "Kaydara FBX Binary") || Starts(head, "; FBX")) return "FBX";
  if (Starts(head, "ply\n") || Starts(head, "ply\r\n")) return "PLY";
  if (Starts(head, "xof ")) return "DirectX";
  if (Starts(head, "AC3D")) return "AC3D";
  if (Starts(head, "MS3D000000")) return "Milkshape 3D";
  if (Starts(head, "IDP2") || Starts(head, "IDP3")) return "Quake model";
  if (Starts(head, "FORM") && head.size() >= 12 &&
      (head.compare(8, 4, "LWO2") == 0 || head.compare(8, 4, "LWOB") == 0))
    return "LightWave";
  if (Starts(head, "PK\x03\x04") && head.find("3D/3dmodel.model") != std::string::npos)
    return "3MF";
  if (head.size() >= 6 && head.compare(0, 2, "\x4D\x4D") == 0 && Word32(head, 2) == size)
    return "3DS";
  // An 80-byte header, a count, and 50 bytes a triangle, to the byte.
  if (size >= 84 && head.size() >= 84 && 84 + std::uintmax_t{50} * Word32(head, 80) == size)
    return "STL";
  const std::size_t text = head.find_first_not_of(" \t\r\n");
  if (text == std::string::npos) return std::nullopt;
  const std::string body = head.substr(text);
  if (Starts(body, "solid") && body.find("facet") != std::string::npos &&
      body.find("vertex") != std::string::npos)
    return "STL";
  for (const char* off : {"OFF", "COFF", "NOFF", "STOFF", "4OFF", "nOFF"}) {
    const std::size_t n = std::strlen(off);
    if (Starts(body, off) && body.size() > n && std::isspace(static_cast<unsigned char>(body[n])))
      return "OFF";
  }
  if (body.find("<COLLADA") != std::string::npos) return "COLLADA";
  if (body[0] == '{' && body.find("\"asset\"") != std::string::npos) return "glTF";
  if (LooksLikeObj(head)) return "Wavefront OBJ";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> MeshFormat(const std::string& path) {
  if (HasPointsLine(path) || InputProblem(path, MaxObjectFileBytes)) return std::nullopt;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::string head(HeadBytes, '\0');
  head.resize(std::fread(head.data(), 1, head.size(), file));
  std::fclose(file);
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (auto format = FormatOf(head, error ? head.size() : size)) return format;
  std::string ending = std::filesystem::path(path).extension().string();
  std::transform(ending.begin(), ending.end(), ending.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // An empty file is no mesh, whatever its name.
  if (head.empty() || ending.size() < 2 || ending == ".xyz" || GenericEndings.contains(ending))
    return std::nullopt;
  if (!Assimp::Importer().IsExtensionSupported(ending)) return std::nullopt;
  std::string name = ending.substr(1);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return name + ", by its name";
}

MeshAdvice AdviceForMesh(const std::string& path, const std::string& format, bool flat) {
  const std::string in = ShellWord(path, "FILE");
  // Beside IN with its ending replaced, never IN itself.
  std::filesystem::path beside(path);
  const bool object = beside.extension() == ".xyz";
  beside.replace_extension();
  const std::string out =
      ShellWord(beside.string() + (object ? "-converted" : "") + ".xyz", "OUT.xyz");
  return {"this is a mesh (" + format + "), not an object file",
          "`facetor_tool view " + std::string(flat ? "--flat " : "") + in +
              "` shows it, `facetor_tool convert " + std::string(flat ? "--flat " : "") + in + " " +
              out + "` makes an object file of it"};
}

}  // namespace tool
