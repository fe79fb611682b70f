// The rotation and the projection on arbitrary points, normals, angles, positions and eyes: at
// every level with a rotation of its own (the roundings in double where they are proven exact,
// one value at a time or in lanes of two, four or eight) and at plain, every value in Extended,
// the object's rotated points, normals and screen positions must be the same, and so must the
// stop, where one ends the pass.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/fill_check.h"
#include "fuzz/support.h"
#include "geometry/angles.h"
#include "geometry/transform.h"
#include "object/object.h"
#include "tests/support/levels.h"

namespace {

constexpr int MaxFuzzPoints = 64;
constexpr int MaxFuzzFaces = 64;

// Everything the pass writes, for comparing two runs.
struct Written {
  ProgramStop stop;
  std::unique_ptr<Object3D> object;
};

// The pass on a copy of the object at the level.
Written Pass(const Object3D& source, fast::EngineLevel level) {
  Written w{{}, std::make_unique<Object3D>(source)};
  const AtLevel at(level);
  w.stop = StopOf([&] {
    TransformObject(*w.object);
    ProjectObject(*w.object);
  });
  return w;
}

// Whether two runs wrote the same values everywhere they may write.
bool SameValues(const Object3D& a, const Object3D& b) {
  const auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  for (int i = 1; i <= a.pointCount; ++i) {
    if (!same(a.rotated[i], b.rotated[i]) || !same(a.screen[i], b.screen[i])) return false;
#if FACETOR_VERTEX_NORMALS
    if (!same(a.rotatedVertexNormals[i], b.rotatedVertexNormals[i])) return false;
#endif
  }
  for (int f = 1; f <= a.faceCount; ++f)
    if (!same(a.faces[f].rotatedNormal, b.faces[f].rotatedNormal)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  BuildAngleTables();
  ThrowOnStop();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Values in(data, size);
  static auto object = std::make_unique<Object3D>();
  *object = Object3D{};
  const auto angle = [&] {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(in.Next()) % 361);
  };
  object->angle = {angle(), angle(), angle()};
  object->position = {in.Next(), in.Next(), in.Next()};
  // Mostly the programs' eye, else any.
  const std::uint8_t mode = in.Byte();
  eyeOffset = {0, 0, static_cast<std::int16_t>((mode & 1) != 0 ? in.Next() : 300)};
  // Coordinates as given or small, normals as given or of the length the programs give them.
  const auto value = [&](bool small) {
    const std::int16_t v = in.Next();
    return small ? static_cast<std::int16_t>(v % 400) : v;
  };
  const bool smallPoints = (mode & 2) != 0, smallNormals = (mode & 4) != 0;
  const int points = in.Byte() % (MaxFuzzPoints + 1);
  for (int i = 1; i <= points; ++i) {
    object->points[i] = {value(smallPoints), value(smallPoints), value(smallPoints)};
#if FACETOR_VERTEX_NORMALS
    object->vertexNormals[i] = {value(smallNormals), value(smallNormals), value(smallNormals)};
#endif
  }
  object->pointCount = static_cast<std::int16_t>(points);
  const int faces = in.Byte() % (MaxFuzzFaces + 1);
  for (int f = 1; f <= faces; ++f)
    object->faces[f].normal = {value(smallNormals), value(smallNormals), value(smallNormals)};
  object->faceCount = static_cast<std::int16_t>(faces);

  const Written plain = Pass(*object, fast::EngineLevel::Plain);
  for (const fast::EngineLevel level : LevelsWithOwnWay(Stage::Transform)) {
    const std::string name = std::string("the ") + fast::LevelName(level) + " level";
    const Written other = Pass(*object, level);
    if (other.stop.code != plain.stop.code || other.stop.line != plain.stop.line)
      Finding("the pass at " + name + " stops otherwise: '" + other.stop.line + "' against '" +
              plain.stop.line + "'");
    if (!SameValues(*other.object, *plain.object))
      Finding("the pass at " + name + " writes other values than plain, in Extended");
  }
  return 0;
}
