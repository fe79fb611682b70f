#include "tools/facetor_tool/frame_sim.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace tool {

namespace {

// True when the value fits a signed 16-bit integer.
bool Fits16(std::int64_t value) {
  return value >= INT16_MIN && value <= INT16_MAX;
}

// Sine and cosine of whole degrees, exact at the quarter turns.
long double SinDegrees(int degrees) {
  switch (((degrees % 360) + 360) % 360) {
    case 0:
    case 180:
      return 0;
    case 90:
      return 1;
    case 270:
      return -1;
    default:
      return std::sin(degrees * 3.14159265358979323846264338327950288L / 180);
  }
}
// The cosine of whole degrees, by the sine.
long double CosDegrees(int degrees) {
  return SinDegrees(degrees + 90);
}

// Nearest integer, halves to even.
std::int64_t RoundEven(long double value) {
  return static_cast<std::int64_t>(std::nearbyint(value));
}

// A cause at a point of the file.
Cause AtPoint(const LoadOutcome& file, std::size_t i, const std::string& what) {
  return {file.points[i].line, "point " + std::to_string(i + 1) + " " + what};
}

// A cause at a face of the file.
Cause AtFace(const LoadOutcome& file, std::size_t f, const std::string& what) {
  return {file.faces[f].line, "face " + std::to_string(f + 1) + " " + what};
}

}  // namespace

Cause LikelyCause(const LoadOutcome& file, const Showing& showing,
                  const std::array<int, 3>& angles) {
  const long double sx = SinDegrees(angles[0]), cx = CosDegrees(angles[0]);
  const long double sy = SinDegrees(angles[1]), cy = CosDegrees(angles[1]);
  const long double sz = SinDegrees(angles[2]), cz = CosDegrees(angles[2]);
  const long double m[3][3] = {{cy * cz, cy * sz, -sy},
                               {sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy},
                               {cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy}};
  const std::size_t n = file.points.size();
  std::vector<std::array<std::int64_t, 3>> rotated(n);
  std::vector<std::array<std::int64_t, 2>> screen(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto& p = file.points[i].at;
    for (int r = 0; r < 3; ++r) {
      rotated[i][r] =
          RoundEven(((showing.position[r] + p[0] * m[r][0]) + p[1] * m[r][1]) + p[2] * m[r][2]);
      if (!Fits16(rotated[i][r]))
        return AtPoint(file, i, "turns to a coordinate " + std::to_string(rotated[i][r]));
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    const std::int64_t d = rotated[i][2] + EyeDistance;
    if (!Fits16(d)) return AtPoint(file, i, "lies too far away");
    if (d == 0) return AtPoint(file, i, "lies in the eye plane");
    const std::int64_t centre[2] = {ScreenCentreX, ScreenCentreY};
    const std::int64_t numerator[2] = {rotated[i][0], -rotated[i][1]};
    for (int k = 0; k < 2; ++k) {
      screen[i][k] =
          centre[k] + RoundEven(static_cast<long double>(numerator[k] * FocalLength) / d);
      if (!Fits16(screen[i][k])) return AtPoint(file, i, "projects beyond the 16-bit screen range");
    }
  }
  for (std::size_t f = 0; f < file.faces.size(); ++f) {
    std::int64_t z[3], x[3], y[3];
    for (int k = 0; k < 3; ++k) {
      const std::int32_t v = file.faces[f].vertex[k];
      const bool given = v >= 1 && static_cast<std::size_t>(v) <= n;
      z[k] = given ? rotated[v - 1][2] : 0;
      x[k] = given ? screen[v - 1][0] : 0;
      y[k] = given ? screen[v - 1][1] : 0;
    }
    if (!Fits16(z[0] + z[1]) || !Fits16(z[0] + z[1] + z[2]))
      return AtFace(file, f, "has a depth sum beyond 16 bits");
    const std::int64_t a = y[0] - y[1], b = x[2] - x[1], c = x[0] - x[1], d = y[2] - y[1];
    const std::int64_t values[] = {a, b, c, d, a * b, c * d, a * b - c * d};
    for (std::int64_t value : values) {
      if (!Fits16(value)) {
        return AtFace(
            file, f,
            "is too large on the screen: its back-face test reaches " + std::to_string(value));
      }
    }
  }
  return {};
}

}  // namespace tool
