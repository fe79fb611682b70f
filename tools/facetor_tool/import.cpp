#include "tools/facetor_tool/import.h"

#include "tools/facetor_tool/cli.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <assimp/ProgressHandler.hpp>
#include <cerrno>
#include <cmath>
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

// Turns a point of the source so that its up axis becomes +y, keeping the hand of the frame.
Vec3 TurnUp(const aiVector3D& p, UpAxis up) {
  const double x = p.x, y = p.y, z = p.z;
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

// Adds the triangles of one mesh, placed by the transform, in the engine's frame.
void AddMesh(const aiMesh& mesh, const aiMatrix4x4& transform, UpAxis up, Imported& imported) {
  const auto base = static_cast<std::uint32_t>(imported.mesh.points.size());
  const bool mirrors = transform.Determinant() < 0;
  imported.corners += mesh.mNumVertices;
  for (unsigned i = 0; i < mesh.mNumVertices; ++i) {
    // The engine's z points away from the viewer: mirror it, and reverse the faces below so
    // that they keep their outside.
    Vec3 p = TurnUp(transform * mesh.mVertices[i], up);
    p[2] = -p[2];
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
      for (double c : imported.mesh.points[v]) finite = finite && std::isfinite(c);
    if (finite) imported.mesh.faces.push_back(t);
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

namespace {

// Reads the file in this process.
std::optional<Imported> ImportHere(const std::string& path, UpAxis up, Progress& progress,
                                   std::string& error) {
  Assimp::Importer importer;
  importer.SetProgressHandler(new ImportProgress(progress));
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
    error = importer.GetErrorString();
    if (error.empty()) error = "the import library cannot read it";
    if (error.find("bad_alloc") != std::string::npos)
      error = "the import library runs out of memory on it";
    return std::nullopt;
  }

  Imported imported;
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
  std::string& text() { return text_; }

 private:
  std::string text_;
  std::size_t next_ = 0;
};

// The import's result as bytes, for the parent process.
std::string Pack(const std::optional<Imported>& imported, const std::string& error) {
  Bytes bytes;
  bytes.Put(static_cast<std::uint8_t>(imported.has_value()));
  if (!imported) {
    bytes.Put(error.size());
    bytes.text() += error;
    return bytes.text();
  }
  const Imported& i = *imported;
  for (std::size_t count : {i.faces, i.corners, i.skipped, i.cleaned.welded, i.cleaned.degenerate,
                            i.cleaned.repeated, i.mesh.points.size(), i.mesh.faces.size()})
    bytes.Put(count);
  for (const Vec3& p : i.mesh.points) bytes.Put(p);
  for (const Triangle& t : i.mesh.faces) bytes.Put(t);
  return bytes.text();
}

// The import's result from the child's bytes; nothing when they are cut short.
std::optional<Imported> Unpack(std::string text, std::string& error) {
  Bytes bytes;
  bytes.text() = std::move(text);
  std::uint8_t ok = 0;
  if (!bytes.Take(ok)) return std::nullopt;
  if (ok == 0) {
    std::size_t length = 0;
    if (!bytes.Take(length)) return std::nullopt;
    error.resize(length);
    for (char& c : error)
      if (!bytes.Take(c)) return std::nullopt;
    return std::nullopt;
  }
  Imported i;
  std::size_t points = 0, faces = 0;
  for (std::size_t* count : {&i.faces, &i.corners, &i.skipped, &i.cleaned.welded,
                             &i.cleaned.degenerate, &i.cleaned.repeated, &points, &faces})
    if (!bytes.Take(*count)) return std::nullopt;
  if (points > bytes.text().size() || faces > bytes.text().size()) return std::nullopt;
  i.mesh.points.resize(points);
  i.mesh.faces.resize(faces);
  for (Vec3& p : i.mesh.points)
    if (!bytes.Take(p)) return std::nullopt;
  for (Triangle& t : i.mesh.faces) {
    if (!bytes.Take(t)) return std::nullopt;
    for (std::uint32_t v : t)
      if (v >= points) return std::nullopt;
  }
  return i;
}

}  // namespace

std::optional<Imported> ImportMesh(const std::string& path, UpAxis up, Progress& progress,
                                   std::string& error) {
  // The import library can abort on a broken file, or allocate without end: it runs in a
  // child process with a bounded address space, and a child that dies is a file it cannot read.
  int channel[2];
  if (pipe(channel) != 0) return ImportHere(path, up, progress, error);
  std::fflush(stderr);
  const pid_t child = fork();
  if (child < 0) {
    close(channel[0]);
    close(channel[1]);
    return ImportHere(path, up, progress, error);
  }
  if (child == 0) {
    close(channel[0]);
    // The address sanitizer reserves far more address space than it uses.
    if (!UnderAddressSanitizer) {
      const rlimit limit{ImportMemoryLimit, ImportMemoryLimit};
      setrlimit(RLIMIT_AS, &limit);
    }
    std::string reason;
    const std::optional<Imported> imported = ImportHere(path, up, progress, reason);
    const std::string packed = Pack(imported, reason);
    std::size_t written = 0;
    while (written < packed.size()) {
      const ssize_t n = write(channel[1], packed.data() + written, packed.size() - written);
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    std::fflush(stderr);
    _exit(written == packed.size() ? 0 : 1);
  }
  close(channel[1]);
  std::string text;
  char buffer[65536];
  for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(channel[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    error = "the import library stopped with signal " + std::to_string(WTERMSIG(status)) + " (" +
            strsignal(WTERMSIG(status)) + ") on it";
    return std::nullopt;
  }
  std::optional<Imported> imported = Unpack(std::move(text), error);
  if (!imported && error.empty()) error = "the import library ended without a result";
  return imported;
}

}  // namespace tool
