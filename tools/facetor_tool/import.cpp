#include "tools/facetor_tool/import.h"

#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <assimp/ProgressHandler.hpp>
#include <cmath>
#include <utility>

namespace tool {

namespace {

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

std::optional<Imported> ImportMesh(const std::string& path, UpAxis up, Progress& progress,
                                   std::string& error) {
  Assimp::Importer importer;
  importer.SetProgressHandler(new ImportProgress(progress));
  // Only the places matter: leave out everything else the formats carry.
  importer.SetPropertyInteger(AI_CONFIG_PP_RVC_FLAGS,
                              aiComponent_NORMALS | aiComponent_TANGENTS_AND_BITANGENTS |
                                  aiComponent_COLORS | aiComponent_TEXCOORDS |
                                  aiComponent_BONEWEIGHTS | aiComponent_ANIMATIONS |
                                  aiComponent_TEXTURES | aiComponent_LIGHTS |
                                  aiComponent_CAMERAS | aiComponent_MATERIALS);
  progress.Step("reading " + path);
  const aiScene* scene = importer.ReadFile(
      path, aiProcess_RemoveComponent | aiProcess_Triangulate | aiProcess_SortByPType);
  if (scene == nullptr) {
    error = importer.GetErrorString();
    if (error.empty()) error = "the import library cannot read it";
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
    error = imported.faces == 0
                ? "it holds no triangles (" + std::to_string(imported.corners) + " points, " +
                      std::to_string(imported.skipped) + " points and lines)"
                : "none of its triangles has an area";
    return std::nullopt;
  }
  return imported;
}

}  // namespace tool
