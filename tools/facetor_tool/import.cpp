#include "tools/facetor_tool/import.h"

#include "tools/facetor_tool/cli.h"
#include "tools/facetor_tool/import_files.h"
#include "tools/facetor_tool/object_input.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <assimp/commonMetaData.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <assimp/ProgressHandler.hpp>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <utility>

namespace tool {

namespace {

// The address space the import may take: far more than any mesh worth converting needs, and
// little enough that a file which claims billions of points fails at once.
constexpr rlim_t ImportMemoryLimit = rlim_t{8} << 30;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool UnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool UnderAddressSanitizer = true;
#else
constexpr bool UnderAddressSanitizer = false;
#endif
#else
constexpr bool UnderAddressSanitizer = false;
#endif

// Passes the import library's progress on; the importer owns and deletes it.
class ImportProgress final : public Assimp::ProgressHandler {
 public:
  explicit ImportProgress(Progress& progress) : progress_(progress) {}
  bool Update(float done) override {
    if (done >= 0) progress_.Fraction(done);
    return true;
  }

 private:
  Progress& progress_;
};

// A coordinate beyond this is taken as broken: the squares of the differences must stay finite.
constexpr double LargestCoordinate = 1e60;

}  // namespace

Vec3 TurnUp(const Vec3& p, UpAxis up) {
  const double x = p[0], y = p[1], z = p[2];
  switch (up) {
    case UpAxis::PlusX:
      return {-y, x, z};
    case UpAxis::MinusX:
      return {y, -x, z};
    case UpAxis::PlusY:
      return {x, y, z};
    case UpAxis::MinusY:
      return {x, -y, -z};
    case UpAxis::PlusZ:
      return {x, z, -y};
    case UpAxis::MinusZ:
      return {x, -z, y};
  }
  return {x, y, z};
}

namespace {

// Adds the triangles of one mesh, placed by the transform, in the engine's frame.
void AddMesh(const aiMesh& mesh, const aiMatrix4x4& transform, UpAxis up, Imported& imported) {
  const auto base = static_cast<std::uint32_t>(imported.mesh.points.size());
  const bool mirrors = transform.Determinant() < 0;
  imported.corners += mesh.mNumVertices;
  std::vector<bool> usable(mesh.mNumVertices, true);
  for (unsigned i = 0; i < mesh.mNumVertices; ++i) {
    // The engine's z points away from the viewer: mirror it, and reverse the faces below so
    // that they keep their outside.
    const aiVector3D placed = transform * mesh.mVertices[i];
    Vec3 p = TurnUp({placed.x, placed.y, placed.z}, up);
    p[2] = -p[2];
    for (double c : p)
      usable[i] = usable[i] && std::isfinite(c) && std::abs(c) <= LargestCoordinate;
    imported.unusable += !usable[i];
    imported.mesh.points.push_back(p);
  }
  for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
    const aiFace& face = mesh.mFaces[f];
    if (face.mNumIndices != 3) {
      ++imported.skipped;
      continue;
    }
    ++imported.faces;
    Triangle t{base + face.mIndices[0], base + face.mIndices[2], base + face.mIndices[1]};
    // A mirroring transform turns the outside in; turning the corners back restores it.
    if (mirrors) std::swap(t[1], t[2]);
    bool finite = true;
    for (std::uint32_t v : t)
      if (v - base >= mesh.mNumVertices || !usable[v - base]) finite = false;
    if (finite) {
      imported.mesh.faces.push_back(t);
    } else {
      ++imported.unusableFaces;
    }
  }
}

// Adds the meshes of a node and of every node below it, each placed by its transforms.
void AddNode(const aiScene& scene, const aiNode& node, const aiMatrix4x4& above, UpAxis up,
             Imported& imported) {
  const aiMatrix4x4 transform = above * node.mTransformation;
  for (unsigned m = 0; m < node.mNumMeshes; ++m)
    if (node.mMeshes[m] < scene.mNumMeshes)
      AddMesh(*scene.mMeshes[node.mMeshes[m]], transform, up, imported);
  for (unsigned c = 0; c < node.mNumChildren; ++c)
    AddNode(scene, *node.mChildren[c], transform, up, imported);
}

}  // namespace

std::optional<UpAxis> ParseUpAxis(const std::string& text) {
  if (text == "x" || text == "+x") return UpAxis::PlusX;
  if (text == "-x") return UpAxis::MinusX;
  if (text == "y" || text == "+y") return UpAxis::PlusY;
  if (text == "-y") return UpAxis::MinusY;
  if (text == "z" || text == "+z") return UpAxis::PlusZ;
  if (text == "-z") return UpAxis::MinusZ;
  return std::nullopt;
}

std::string UpAxisName(UpAxis up) {
  switch (up) {
    case UpAxis::PlusX:
      return "x";
    case UpAxis::MinusX:
      return "-x";
    case UpAxis::PlusY:
      return "y";
    case UpAxis::MinusY:
      return "-y";
    case UpAxis::PlusZ:
      return "z";
    case UpAxis::MinusZ:
      return "-z";
  }
  return "y";
}

namespace {

// The up axis of the scene: the one asked for, else the file's own where its format records
// one, else y; with where it came from.
std::pair<UpAxis, std::string> ChooseUp(const aiScene& scene, std::optional<UpAxis> asked) {
  if (asked) return {*asked, "--up"};
  std::int32_t axis = -1, sign = 1;
  aiString format;
  if (scene.mMetaData != nullptr) {
    // FBX and others record their up axis as metadata: 0, 1, 2 for x, y, z, and its sign.
    if (scene.mMetaData->Get("UpAxis", axis) && axis >= 0 && axis <= 2) {
      scene.mMetaData->Get("UpAxisSign", sign);
      static constexpr UpAxis Plus[] = {UpAxis::PlusX, UpAxis::PlusY, UpAxis::PlusZ};
      static constexpr UpAxis Minus[] = {UpAxis::MinusX, UpAxis::MinusY, UpAxis::MinusZ};
      return {sign < 0 ? Minus[axis] : Plus[axis], "the file's metadata"};
    }
    scene.mMetaData->Get(AI_METADATA_SOURCE_FORMAT, format);
  }
  // Blender's and 3MF's own frames have z up, and the import library leaves them so.
  const std::string name = format.C_Str();
  if (name.starts_with("Blender")) return {UpAxis::PlusZ, "Blender files are z-up"};
  if (name.starts_with("3mf")) return {UpAxis::PlusZ, "3MF files are z-up"};
  return {UpAxis::PlusY, "the import library's frame"};
}

// Reads the file in this process.
std::optional<Imported> ImportHere(const std::string& path, std::optional<UpAxis> asked,
                                   Progress& progress, std::string& error) {
  Assimp::Importer importer;
  importer.SetProgressHandler(new ImportProgress(progress));
  // The importer owns the reader and deletes it.
  auto* files = new ImportFiles(path);
  importer.SetIOHandler(files);
  // Only the places matter: leave out everything else the formats carry.
  importer.SetPropertyInteger(
      AI_CONFIG_PP_RVC_FLAGS,
      aiComponent_NORMALS | aiComponent_TANGENTS_AND_BITANGENTS | aiComponent_COLORS |
          aiComponent_TEXCOORDS | aiComponent_BONEWEIGHTS | aiComponent_ANIMATIONS |
          aiComponent_TEXTURES | aiComponent_LIGHTS | aiComponent_CAMERAS | aiComponent_MATERIALS);
  progress.Step("reading " + Printable(path));
  const aiScene* scene = importer.ReadFile(
      path, aiProcess_RemoveComponent | aiProcess_Triangulate | aiProcess_SortByPType);
  if (scene == nullptr) {
    // A file the reader refused is the likeliest reason, and says more than the library.
    error = files->refused().empty() ? importer.GetErrorString() : "it " + files->refused().front();
    if (error.empty()) error = "the import library cannot read it";
    if (error.find("bad_alloc") != std::string::npos)
      error = "the import library runs out of memory on it";
    return std::nullopt;
  }

  Imported imported;
  imported.refused = files->refused();
  const auto [up, why] = ChooseUp(*scene, asked);
  imported.up = up;
  imported.upWhy = why;
  if (scene->mRootNode != nullptr) AddNode(*scene, *scene->mRootNode, aiMatrix4x4(), up, imported);
  if (imported.corners == 0) {
    // Some formats keep meshes outside the node tree; take them as they stand.
    for (unsigned m = 0; m < scene->mNumMeshes; ++m)
      AddMesh(*scene->mMeshes[m], aiMatrix4x4(), up, imported);
  }
  progress.Step("welding " + std::to_string(imported.mesh.points.size()) + " points");
  imported.cleaned = Clean(imported.mesh);
  if (imported.mesh.faces.empty()) {
    error = "none of its triangles has an area";
    if (imported.unusableFaces > 0)
      error =
          "every triangle with an area has a point that is not finite (NaN, infinity) or "
          "beyond 1e60";
    if (imported.faces == 0) {
      error = "it holds no triangles, only " + std::to_string(imported.corners) + " points";
      if (imported.skipped > 0)
        error += " in " + std::to_string(imported.skipped) + " points and lines";
    }
    return std::nullopt;
  }
  return imported;
}

// Bytes of plain values, in the order they were put.
class Bytes {
 public:
  template <typename T>
  void Put(const T& value) {
    const auto* at = reinterpret_cast<const char*>(&value);
    text_.append(at, sizeof value);
  }
  template <typename T>
  bool Take(T& value) {
    if (text_.size() - next_ < sizeof value) return false;
    std::memcpy(&value, text_.data() + next_, sizeof value);
    next_ += sizeof value;
    return true;
  }
  void PutText(const std::string& text) {
    Put(text.size());
    text_ += text;
  }
  bool TakeText(std::string& text) {
    std::size_t length = 0;
    if (!Take(length) || length > text_.size() - next_) return false;
    text = text_.substr(next_, length);
    next_ += length;
    return true;
  }
  std::string& text() { return text_; }

 private:
  std::string text_;
  std::size_t next_ = 0;
};

// Writes all the bytes to the descriptor; false when it cannot.
bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Reads exactly so many bytes from the descriptor; false when it ends before.
bool ReadAll(int fd, void* data, std::size_t size) {
  auto* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = read(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The import's result without its points and faces, as bytes.
std::string Header(const std::optional<Imported>& imported, const std::string& error) {
  Bytes bytes;
  bytes.Put(static_cast<std::uint8_t>(imported.has_value()));
  if (!imported) {
    bytes.PutText(error);
    return bytes.text();
  }
  const Imported& i = *imported;
  bytes.Put(i.up);
  bytes.PutText(i.upWhy);
  bytes.Put(i.refused.size());
  for (const std::string& refused : i.refused) bytes.PutText(refused);
  for (std::size_t count :
       {i.faces, i.corners, i.skipped, i.unusable, i.unusableFaces, i.cleaned.welded,
        i.cleaned.degenerate, i.cleaned.repeated, i.mesh.points.size(), i.mesh.faces.size()})
    bytes.Put(count);
  return bytes.text();
}

// Sends the import's result to the parent: its header's length, the header, then the points
// and the faces as they lie in memory, with no copy in between.
bool Send(int fd, const std::optional<Imported>& imported, const std::string& error) {
  const std::string header = Header(imported, error);
  const std::size_t length = header.size();
  if (!WriteAll(fd, &length, sizeof length) || !WriteAll(fd, header.data(), length)) return false;
  if (!imported) return true;
  const Mesh& mesh = imported->mesh;
  return WriteAll(fd, mesh.points.data(), mesh.points.size() * sizeof(Vec3)) &&
         WriteAll(fd, mesh.faces.data(), mesh.faces.size() * sizeof(Triangle));
}

// The most a header can hold: the texts of a few reasons.
constexpr std::size_t LongestHeader = 1 << 20;

// Receives the import's result from the child, reading the points and faces straight into the
// mesh; nothing when it is cut short.
std::optional<Imported> Receive(int fd, std::string& error) {
  std::size_t length = 0;
  if (!ReadAll(fd, &length, sizeof length) || length > LongestHeader) return std::nullopt;
  Bytes bytes;
  bytes.text().resize(length);
  if (!ReadAll(fd, bytes.text().data(), length)) return std::nullopt;
  std::uint8_t ok = 0;
  if (!bytes.Take(ok)) return std::nullopt;
  if (ok == 0) {
    bytes.TakeText(error);
    return std::nullopt;
  }
  Imported i;
  std::size_t refused = 0;
  if (!bytes.Take(i.up) || !bytes.TakeText(i.upWhy) || ParseUpAxis(UpAxisName(i.up)) != i.up ||
      !bytes.Take(refused) || refused > length)
    return std::nullopt;
  i.refused.resize(refused);
  for (std::string& text : i.refused)
    if (!bytes.TakeText(text)) return std::nullopt;
  std::size_t points = 0, faces = 0;
  for (std::size_t* count :
       {&i.faces, &i.corners, &i.skipped, &i.unusable, &i.unusableFaces, &i.cleaned.welded,
        &i.cleaned.degenerate, &i.cleaned.repeated, &points, &faces})
    if (!bytes.Take(*count)) return std::nullopt;
  // The child's address space bounds what it can have sent.
  if (points > ImportMemoryLimit / sizeof(Vec3) || faces > ImportMemoryLimit / sizeof(Triangle))
    return std::nullopt;
  i.mesh.points.resize(points);
  i.mesh.faces.resize(faces);
  if (!ReadAll(fd, i.mesh.points.data(), points * sizeof(Vec3)) ||
      !ReadAll(fd, i.mesh.faces.data(), faces * sizeof(Triangle)))
    return std::nullopt;
  for (const Triangle& t : i.mesh.faces)
    for (std::uint32_t v : t)
      if (v >= points) return std::nullopt;
  return i;
}

}  // namespace

std::optional<Imported> ImportMesh(const std::string& path, std::optional<UpAxis> up,
                                   Progress& progress, std::string& error) {
  if (IsObjectFile(path)) {
    progress.Step("reading " + Printable(path));
    return ImportObjectFile(path, up, error);
  }
  // The import library can abort on a broken file, or allocate without end: it runs in a
  // child process with a bounded address space, and a child that dies is a file it cannot read.
  int channel[2];
  if (pipe(channel) != 0) return ImportHere(path, up, progress, error);
  // A larger pipe moves the mesh in fewer turns between the two processes; where the system
  // refuses, the default one serves.
  fcntl(channel[1], F_SETPIPE_SZ, 1 << 20);
  std::fflush(stderr);
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) {
    close(channel[0]);
    close(channel[1]);
    return ImportHere(path, up, progress, error);
  }
  if (child == 0) {
    // The import ends with the tool: a signal that ends the tool alone (kill, a closed session)
    // must not leave the import library reading on.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    close(channel[0]);
    // The address sanitizer reserves far more address space than it uses.
    if (!UnderAddressSanitizer) {
      const rlimit limit{ImportMemoryLimit, ImportMemoryLimit};
      setrlimit(RLIMIT_AS, &limit);
    }
    std::string reason;
    const std::optional<Imported> imported = ImportHere(path, up, progress, reason);
    const bool sent = Send(channel[1], imported, reason);
    std::fflush(stderr);
    _exit(sent ? 0 : 1);
  }
  close(channel[1]);
  std::optional<Imported> imported = Receive(channel[0], error);
  close(channel[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    error = "the import library stopped with signal " + std::to_string(WTERMSIG(status)) + " (" +
            strsignal(WTERMSIG(status)) + ") on it";
    return std::nullopt;
  }
  if (!imported && error.empty()) error = "the import library ended without a result";
  return imported;
}

}  // namespace tool
