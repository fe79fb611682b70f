#include "tools/facetor_tool/frame_sim.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/angles.h"
#include "geometry/transform.h"
#include "object/object.h"
#include "runtime/caught_stop.h"
#include "runtime/stop.h"
#include "shading/classify.h"

namespace tool {

namespace {

// A cause at a point of the file.
Cause AtPoint(const LoadOutcome& file, std::size_t i, const std::string& what) {
  return {file.points[i].line, "point " + std::to_string(i + 1) + " " + what};
}

// A cause at a face of the file.
Cause AtFace(const LoadOutcome& file, std::size_t f, const std::string& what) {
  return {file.faces[f].line, "face " + std::to_string(f + 1) + " " + what};
}

// A vector of the file as the record stores it.
Vec3i Vec(const std::array<int, 3>& v) {
  return {static_cast<std::int16_t>(v[0]), static_cast<std::int16_t>(v[1]),
          static_cast<std::int16_t>(v[2])};
}

}  // namespace

std::array<int, 3> AnglesAt(const std::array<int, 3>& spin, long frame) {
  auto object = std::make_unique<Object3D>();
  object->spin = Vec(spin);
  for (long n = 0; n < frame; ++n) AdvanceAngles(*object);
  return {object->angle.x, object->angle.y, object->angle.z};
}

Cause LikelyCause(const LoadOutcome& file, const Showing& showing,
                  const std::array<int, 3>& angles) {
  // The engine's own rotation, projection and classification, one point or face at a time in a
  // record of the largest capacity, so that the first to stop is the one the cause names.
  static const bool tablesBuilt = (BuildAngleTables(), true);
  (void)tablesBuilt;
  eyeOffset = {0, 0, EyeDistance};
  auto object = std::make_unique<Object3D>();
  object->position = Vec(showing.position);
  object->angle = Vec(angles);
  const std::size_t n = file.points.size();
  if (n > static_cast<std::size_t>(MaxPoints)) return {};

  object->pointCount = 1;
  std::vector<Vec3i> rotated(n);
  for (std::size_t i = 0; i < n; ++i) {
    object->points[1] = Vec(file.points[i].at);
    if (StopOf([&] { TransformObject(*object); }).code != -1)
      return AtPoint(file, i, "turns to a coordinate beyond 16 bits");
    rotated[i] = object->rotated[1];
  }
  std::vector<ScreenPoint> screen(n);
  for (std::size_t i = 0; i < n; ++i) {
    object->rotated[1] = rotated[i];
    switch (StopOf([&] { ProjectObject(*object); }).code) {
      case -1:
        break;
      case DivisionByZero:
        return AtPoint(file, i, "lies in the eye plane");
      case ArithmeticOverflow:
        return AtPoint(file, i, "lies too far away");
      default:
        return AtPoint(file, i, "projects beyond the 16-bit screen range");
    }
    screen[i] = object->screen[1];
  }

  // A face that names a point the file does not give meets the record's zeros there.
  object->pointCount = static_cast<std::int16_t>(n);
  for (std::size_t i = 0; i < n; ++i) {
    object->rotated[static_cast<int>(i + 1)] = rotated[i];
    object->screen[static_cast<int>(i + 1)] = screen[i];
  }
  object->faceCount = 1;
  for (std::size_t f = 0; f < file.faces.size(); ++f) {
    std::int32_t z[3];
    for (int k = 0; k < 3; ++k) {
      const std::int32_t v = file.faces[f].vertex[k];
      if (v < 1 || v > MaxPoints) return {};
      object->faces[1].vertex[k + 1] = static_cast<std::int16_t>(v);
      z[k] = object->rotated[v].z;
    }
    if (StopOf([&] { ClassifyFaces(*object); }).code != -1) {
      // The depth is summed corner by corner, before the back-face test.
      const auto fits = [](std::int32_t s) { return s >= INT16_MIN && s <= INT16_MAX; };
      if (!fits(z[0] + z[1]) || !fits(z[0] + z[1] + z[2]))
        return AtFace(file, f, "has a depth sum beyond 16 bits");
      return AtFace(file, f, "is too large on the screen: its back-face test leaves 16 bits");
    }
  }
  return {};
}

}  // namespace tool
