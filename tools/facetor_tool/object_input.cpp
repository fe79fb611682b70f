#include "tools/facetor_tool/object_input.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>

#include "tools/facetor_tool/input_file.h"
#include "tools/facetor_tool/object_scan.h"

namespace tool {

namespace {

// How much of a file is searched for the "POINTS:" line that makes it an object file.
constexpr std::size_t SniffBytes = 1 << 16;

// The bytes with every LF that follows no CR given a CR before it: the line ends the loader
// reads. Line numbers stay as they were.
std::string WithCrLineEnds(const std::string& bytes, bool& changed) {
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 16);
  changed = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) {
      text.push_back('\r');
      changed = true;
    }
    text.push_back(bytes[i]);
  }
  return text;
}

// An anonymous in-memory file holding the bytes, readable by name as /proc/self/fd/N; closed
// when this goes.
class MemoryFile {
 public:
  explicit MemoryFile(const std::string& bytes) : fd_(memfd_create("object", MFD_CLOEXEC)) {
    std::size_t written = 0;
    while (fd_ >= 0 && written < bytes.size()) {
      const ssize_t n = write(fd_, bytes.data() + written, bytes.size() - written);
      if (n <= 0) {
        close(fd_);
        fd_ = -1;
      } else {
        written += static_cast<std::size_t>(n);
      }
    }
  }
  ~MemoryFile() {
    if (fd_ >= 0) close(fd_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  bool ok() const { return fd_ >= 0; }
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_;
};

// True when one line of the bytes is exactly the header, ended by CR or LF.
bool HasHeaderLine(const std::string& bytes, const std::string& header) {
  for (std::size_t at = bytes.find(header); at != std::string::npos;
       at = bytes.find(header, at + 1)) {
    const bool starts = at == 0 || bytes[at - 1] == '\r' || bytes[at - 1] == '\n';
    const std::size_t end = at + header.size();
    if (starts && end < bytes.size() && (bytes[end] == '\r' || bytes[end] == '\n')) return true;
  }
  return false;
}

}  // namespace

bool IsObjectFile(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name.ends_with(".xyz") || HasPointsLine(path);
}

bool HasPointsLine(const std::string& path) {
  if (InputProblem(path, UINTMAX_MAX)) return false;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::string start(SniffBytes, '\0');
  start.resize(std::fread(start.data(), 1, start.size(), file));
  std::fclose(file);
  return HasHeaderLine(start, "POINTS:");
}

std::optional<Imported> ImportObjectFile(const std::string& path, std::optional<UpAxis> up,
                                         std::string& error) {
  const std::optional<std::string> bytes = ReadInputFile(path, MaxObjectFileBytes, error);
  if (!bytes) return std::nullopt;
  Imported imported;
  imported.objectFile = true;
  const MemoryFile text(WithCrLineEnds(*bytes, imported.lfLineEnds));
  if (!text.ok()) {
    error = "no memory file for reading it";
    return std::nullopt;
  }
  const LoadOutcome file = ScanObjectFile(text.path());
  if (file.end != LoadEnd::Loaded) {
    error = "line " + std::to_string(file.line) + ": " + file.why + " (the programs end with \"" +
            file.message + "\")";
    if (file.end == LoadEnd::RunError && LineText(text.path(), file.line) == "FACES:")
      error += "; the points need an empty line after them, before \"FACES:\"";
    if (file.end == LoadEnd::NotOpened) error = "it cannot be opened for reading";
    return std::nullopt;
  }
  if (file.pointsHeaderLine > 1) imported.title = LineText(text.path(), 1);
  imported.up = up.value_or(UpAxis::PlusY);
  imported.upWhy = up ? "--up" : "the object file's own frame";
  for (const ScannedPoint& point : file.points) {
    // The object file's frame is the engine's: back to the sources' frame, turned, and back.
    Vec3 p = TurnUp({double(point.at[0]), double(point.at[1]), -double(point.at[2])}, imported.up);
    p[2] = -p[2];
    imported.mesh.points.push_back(p);
  }
  const auto count = static_cast<std::int32_t>(file.points.size());
  imported.corners = file.points.size();
  imported.faces = file.faces.size();
  for (const ScannedFace& face : file.faces) {
    const auto& v = face.vertex;
    if (std::any_of(v.begin(), v.end(), [count](std::int32_t i) { return i < 1 || i > count; })) {
      ++imported.outsideFaces;
      continue;
    }
    imported.mesh.faces.push_back({static_cast<std::uint32_t>(v[0] - 1),
                                   static_cast<std::uint32_t>(v[1] - 1),
                                   static_cast<std::uint32_t>(v[2] - 1)});
  }
  imported.cleaned = Clean(imported.mesh);
  if (imported.mesh.faces.empty()) {
    error = file.faces.empty() ? "it has no faces" : "none of its faces has an area";
    return std::nullopt;
  }
  return imported;
}

}  // namespace tool
