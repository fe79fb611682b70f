// Face classification on arbitrary points, faces, normals and lights: every level with a way of
// its own must write the values plain writes everywhere in the record, and stop alike where plain
// stops.
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/fill_check.h"
#include "fuzz/support.h"
#include "object/object.h"
#include "shading/light.h"
#include "tests/support/classify_runs.h"

namespace {

constexpr int MaxFuzzPoints = 48;
constexpr int MaxFuzzFaces = 64;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ThrowOnStop();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Values in(data, size);
  static auto object = std::make_unique<Object3D>();
  *object = Object3D{};
  // Each bit of the mode keeps one kind of value as the programs have it, else takes it raw.
  const std::uint8_t mode = in.Byte();
  const auto value = [&](int bit, int extent) {
    return Coordinate(in.Next(), (mode >> bit & 1) != 0, extent);
  };
  lightUnit = (mode & 1) != 0 ? Vec3i{0, 0, -1} : Vec3i{value(7, 4), value(7, 4), value(7, 4)};
  // Or the points on the corners of a box about as large as areas that always fit.
  const int k = in.Byte() % 16, w = 1 << k, h = (32768 >> k) + in.Byte() % 3 - 1;
  const int points = in.Byte() % (MaxFuzzPoints + 1);
  for (int v = 1; v <= points; ++v) {
    if ((mode & 32) != 0)
      object->screen[v] = {static_cast<std::int16_t>((in.Byte() & 1) * w - w / 2),
                           static_cast<std::int16_t>((in.Byte() & 1) * h - h / 2)};
    else
      object->screen[v] = {value(1, 400), value(1, 300)};
    object->rotated[v].z = value(2, 600);
#if FACETOR_VERTEX_NORMALS
    object->rotatedVertexNormals[v] = {value(3, 64), value(3, 64), value(3, 64)};
    object->vertexShades[v] = in.Next();
#endif
  }
  const int faces = in.Byte() % (MaxFuzzFaces + 1);
  for (int f = 1; f <= faces; ++f) {
    Face& face = object->faces[f];
    // A vertex of the object, or any index at all.
    for (int k = 1; k <= 3; ++k) {
      const std::int16_t raw = in.Next();
      face.vertex[k] = (mode & 16) != 0 && points > 0
                           ? static_cast<std::int16_t>(static_cast<std::uint16_t>(raw) % points + 1)
                           : raw;
    }
    face.rotatedNormal = {value(3, 64), value(3, 64), value(3, 64)};
    face.shade = in.Next();
    face.hidden = in.Byte();
    object->drawList[f] = {in.Next(), in.Next()};
  }
  object->pointCount = static_cast<std::int16_t>(points);
  object->faceCount = static_cast<std::int16_t>(faces);

  const ClassifyRun plain = ClassifyCopy(*object, fast::EngineLevel::Plain);
  for (const fast::EngineLevel level : LevelsWithOwnWay(Stage::Classify))
    if (const std::string where = Parting(ClassifyCopy(*object, level), plain); !where.empty())
      Finding(std::string("the ") + fast::LevelName(level) + " level parts from plain: " + where);
  return 0;
}
