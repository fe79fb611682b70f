// The rotation and the projection on arbitrary points, normals, angles, positions and eyes: with
// the roundings in double where they are proven exact, in lanes of eight, four, two (as far as
// the processor has them) or one value, and with every value in Extended, the object's rotated
// points, normals and screen positions must be the same, and so must the stop, where one ends the
// pass.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/fill_check.h"
#include "fuzz/support.h"
#include "geometry/angles.h"
#include "geometry/transform.h"
#include "object/object.h"

namespace {

constexpr int MaxFuzzPoints = 64;
constexpr int MaxFuzzFaces = 64;

// Everything the pass writes, for comparing two runs.
struct Written {
  ProgramStop stop;
  std::unique_ptr<Object3D> object;
};

// The pass on a copy of the object, rounding in double in the lanes given, or in Extended.
Written Pass(const Object3D& source, bool inDouble, DoubleLanes lanes) {
  Written w{{}, std::make_unique<Object3D>(source)};
  const DoubleLanes widest = doubleLanes;
  roundInDouble = inDouble;
  doubleLanes = lanes;
  w.stop = StopOf([&] {
    TransformObject(*w.object);
    ProjectObject(*w.object);
  });
  roundInDouble = true;
  doubleLanes = widest;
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

  const Written extended = Pass(*object, false, DoubleLanes::One);
  for (DoubleLanes lanes :
       {DoubleLanes::Eight, DoubleLanes::Four, DoubleLanes::Two, DoubleLanes::One}) {
    const std::string name = "in lanes of " + std::to_string(static_cast<int>(lanes));
    const Written fast = Pass(*object, true, lanes);
    if (fast.stop.code != extended.stop.code || fast.stop.line != extended.stop.line)
      Finding("the pass rounding in double " + name + " stops otherwise: '" + fast.stop.line +
              "' against '" + extended.stop.line + "'");
    if (!SameValues(*fast.object, *extended.object))
      Finding("the pass rounding in double " + name +
              " writes other values than the one in Extended");
  }
  return 0;
}
