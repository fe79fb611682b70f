#include "geometry/angles.h"

Array<Real, 0, 360> sinTable;
Array<Real, 0, 360> cosTable;

namespace {

// Pi rounded to a 64-bit significand.
constexpr Extended Pi = ExactExtended(0xC90FDAA22168C235, -62);

// The sine of a whole number of degrees in 0..45, before it is stored.
Extended SineOfDegrees(int degrees) {
  return Sin((degrees * Pi) / 180);
}

// The cosine of a whole number of degrees in 0..45, before it is stored.
Extended CosineOfDegrees(int degrees) {
  return Cos((degrees * Pi) / 180);
}

// The sine of any whole degree, reduced to 0..45 by exact symmetries, so that 0, 1, -1, 0.5 and
// -0.5 come out exactly where they are the true values.
Extended Sine(int degrees) {
  const int octant = degrees / 45;
  const int rest = degrees % 45;
  switch (octant % 8) {
    case 0:
      return SineOfDegrees(rest);
    case 1:
      return CosineOfDegrees(45 - rest);
    case 2:
      return CosineOfDegrees(rest);
    case 3:
      return SineOfDegrees(45 - rest);
    case 4:
      return -SineOfDegrees(rest);
    case 5:
      return -CosineOfDegrees(45 - rest);
    case 6:
      return -CosineOfDegrees(rest);
    default:
      return -SineOfDegrees(45 - rest);
  }
}

}  // namespace

void BuildAngleTables() {
  for (int i = 0; i <= 360; ++i) {
    sinTable[i] = Sine(i);
    cosTable[i] = Sine(i + 90);
  }
  // The argument of 270 degrees carries the rounding of pi and of the division by 180, which
  // leaves its cosine at 2^-63 instead of 0.
  cosTable[270] = ExactExtended(1, -63);
}

void AdvanceAngles(Object3D& object) {
  object.angle.x = static_cast<std::int16_t>(object.angle.x + object.spin.x);
  object.angle.y = static_cast<std::int16_t>(object.angle.y + object.spin.y);
  object.angle.z = static_cast<std::int16_t>(object.angle.z + object.spin.z);
  for (std::int16_t* angle : {&object.angle.x, &object.angle.y, &object.angle.z}) {
    if (*angle < 0) *angle = static_cast<std::int16_t>(*angle + 360);
    if (*angle > 360) *angle = static_cast<std::int16_t>(*angle - 360);
  }
}
