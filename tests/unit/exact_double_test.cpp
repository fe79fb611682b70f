// The rotation's and the projection's roundings in double against the extended computation:
// 10^7 random sums and quotients each, with the coefficients of every angle and arbitrary ones,
// the largest coordinates, and constructed ties and near-ties. Where the double path answers, its
// integer must be the extended one; it may only decline. Whole passes at every level with a
// rotation of its own (one value at a time, and in lanes of two, four and eight) and at the plain
// level, in Extended alone, must write the same and stop alike.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "fast/exact_double.h"
#include "geometry/angles.h"
#include "geometry/transform.h"
#include "runtime/caught_stop.h"
#include "runtime/real.h"
#include "runtime/round.h"
#include "tests/support/build_kind.h"
#include "tests/support/levels.h"

#if FACETOR_EXACT_DOUBLE

namespace {

// Fewer cases where the sanitizers slow every step down.
constexpr int Cases = Sanitized ? 1'000'000 : 10'000'000;

// A 16-bit value, often one at the edges of the range.
std::int16_t AnyInt16(std::mt19937_64& random) {
  static constexpr std::int16_t edges[] = {-32768, -32767, -1, 0, 1, 32766, 32767};
  if (random() % 8 == 0) return edges[random() % std::size(edges)];
  return static_cast<std::int16_t>(random());
}

// Three coefficients of a row of the rotation: from the angle tables as the rotation forms
// them, or any Real of magnitude up to 2.
struct Row {
  Real m1, m2, m3;
};
Row RandomRow(std::mt19937_64& random) {
  const auto angle = [&] { return static_cast<int>(random() % 361); };
  const Extended sx = sinTable[angle()], cx = cosTable[angle()], sy = sinTable[angle()],
                 cy = cosTable[angle()], sz = sinTable[angle()], cz = cosTable[angle()];
  switch (random() % 4) {
    case 0:
      return {cy * cz, cy * sz, -sy};
    case 1:
      return {(sx * sy) * cz - cx * sz, (sx * sy) * sz + cx * cz, sx * cy};
    case 2:
      return {(cx * sy) * cz + sx * sz, (cx * sy) * sz - sx * cz, cx * cy};
    default: {
      std::uniform_real_distribution<double> any(-2, 2);
      return {Extended(any(random)), Extended(any(random)), Extended(any(random))};
    }
  }
}

// The largest integer not above x, in Extended on every target (|x| < 2^31 here).
Extended Floor(Extended x) {
  const Extended nearest = Round(x);
  return nearest > x ? nearest - 1 : nearest;
}

double D(const Real& r) {
  return static_cast<double>(static_cast<Extended>(r));
}

TEST(ExactDoubleTest, RotatedSumsRoundAsInExtended) {
  BuildAngleTables();
  std::mt19937_64 random(91);
  int declined = 0, ties = 0, randomDeclined = 0;
  for (int n = 0; n < Cases; ++n) {
    Row row = RandomRow(random);
    std::int16_t q = AnyInt16(random), x = AnyInt16(random), y = AnyInt16(random),
                 z = AnyInt16(random);
    const bool constructed = n % 4 == 3 || n % 64 == 7;
    if (n % 4 == 3) {
      // A near-tie: z = 1 and the last coefficient chosen to bring the sum within about 2^-31
      // of a half-integer, or onto it.
      z = 1;
      const Extended partial =
          (q + x * static_cast<Extended>(row.m1)) + y * static_cast<Extended>(row.m2);
      const Extended fraction = partial - Floor(partial);
      const Extended offset =
          n % 8 == 3 ? 0 : (static_cast<int>(random() % 2048) - 1024) * ExactExtended(1, -41);
      row.m3 = Extended(0.5) - fraction + offset;
    }
    if (n % 64 == 7) {
      // An exact tie: halves times odd coordinates.
      row = {Extended(0.5), 0, 0};
      x = static_cast<std::int16_t>(x | 1);
    }
    const Extended exact =
        ((q + x * static_cast<Extended>(row.m1)) + y * static_cast<Extended>(row.m2)) +
        z * static_cast<Extended>(row.m3);
    const std::int32_t expected = Round(exact);
    std::int32_t rounded = 0;
    if (!RotatedInDouble(q, x, y, z, D(row.m1), D(row.m2), D(row.m3), rounded)) {
      ++declined;
      if (!constructed) ++randomDeclined;
      if (exact - Floor(exact) == Extended(0.5)) ++ties;
      continue;
    }
    ASSERT_EQ(rounded, expected) << q << " + " << x << " * " << D(row.m1) << " + " << y << " * "
                                 << D(row.m2) << " + " << z << " * " << D(row.m3);
  }
  // The constructed near-ties and ties reach the extended computation; random sums almost never.
  EXPECT_GT(ties, Cases / 100);
  EXPECT_GT(declined, ties);
  EXPECT_LT(randomDeclined, Cases / 10000);
}

TEST(ExactDoubleTest, ProjectedQuotientsRoundAsInExtended) {
  std::mt19937_64 random(92);
  int declined = 0;
  for (int n = 0; n < Cases; ++n) {
    std::int32_t a = AnyInt16(random);
    std::int32_t d = AnyInt16(random);
    if (n % 2 == 1) {
      // A tie: 256 a / d = odd / 2, with d = 512 v and a = odd * v.
      const std::int32_t v = static_cast<std::int32_t>(random() % 127) - 63;
      const std::int32_t odd = 2 * static_cast<std::int32_t>(random() % 256) - 255;
      d = 512 * v;
      a = odd * v;
    } else if (n % 4 == 2) {
      // Near a tie: one off the numerator of a tie.
      d = static_cast<std::int32_t>(random() % 65535) - 32767;
      a = static_cast<std::int32_t>((random() % 255) * d / 512 + (random() % 3) - 1);
    }
    if (d == 0) d = 1;
    if (a < -32768 || a > 32768) continue;
    const std::int32_t numerator = a * 256;
    const std::int32_t expected = Round(numerator / static_cast<Extended>(d));
    std::int32_t rounded = 0;
    if (!QuotientInDouble(numerator, d, rounded)) {
      ++declined;
      // Only a tie is declined.
      ASSERT_EQ(2 * std::int64_t{numerator} % d, 0) << numerator << " / " << d;
      continue;
    }
    ASSERT_EQ(rounded, expected) << numerator << " / " << d;
  }
  EXPECT_GT(declined, Cases / 8);
}

// What a pass over a copy of the object wrote, and how it ended.
struct Pass {
  std::unique_ptr<Object3D> object;
  ProgramStop stop;
};
Pass PassOf(const Object3D& source, fast::EngineLevel level) {
  Pass pass{std::make_unique<Object3D>(source), {}};
  const AtLevel at(level);
  pass.stop = StopOf([&] {
    TransformObject(*pass.object);
    ProjectObject(*pass.object);
  });
  return pass;
}

// Every level with a rotation of its own writes the same bytes as plain and stops where it stops.
void ExpectSamePasses(const Object3D& object, const std::string& what) {
  const Pass reference = PassOf(object, fast::EngineLevel::Plain);
  for (const fast::EngineLevel level : LevelsWithOwnWay(Stage::Transform)) {
    const Pass pass = PassOf(object, level);
    const std::string at = what + ", " + fast::LevelName(level);
    ASSERT_EQ(pass.stop.line, reference.stop.line) << at;
    ASSERT_EQ(pass.stop.code, reference.stop.code) << at;
    ASSERT_EQ(std::memcmp(pass.object.get(), reference.object.get(), sizeof(Object3D)), 0) << at;
  }
}

// Whole objects: random points, normals, angles and positions turned and projected at every level
// write what the plain level, in Extended alone, writes.
TEST(ExactDoubleTest, TheRotationAndProjectionWriteWhatExtendedAloneWrites) {
  BuildAngleTables();
  eyeOffset = {0, 0, 300};
  std::mt19937_64 random(93);
  std::uniform_int_distribution<int> coordinate(-250, 250), normal(-32, 32), angle(0, 360);
  auto object = std::make_unique<Object3D>();
  for (int n = 0; n < 200; ++n) {
    *object = Object3D{};
    object->angle = {static_cast<std::int16_t>(angle(random)),
                     static_cast<std::int16_t>(angle(random)),
                     static_cast<std::int16_t>(angle(random))};
    object->position = {static_cast<std::int16_t>(coordinate(random)),
                        static_cast<std::int16_t>(coordinate(random)),
                        static_cast<std::int16_t>(coordinate(random) + 600)};
    const auto point = [&] {
      return Vec3i{static_cast<std::int16_t>(coordinate(random)),
                   static_cast<std::int16_t>(coordinate(random)),
                   static_cast<std::int16_t>(coordinate(random))};
    };
    const auto direction = [&] {
      return Vec3i{static_cast<std::int16_t>(normal(random)),
                   static_cast<std::int16_t>(normal(random)),
                   static_cast<std::int16_t>(normal(random))};
    };
    object->pointCount = MaxPoints;
    for (int i = 1; i <= MaxPoints; ++i) {
      object->points[i] = point();
#if FACETOR_VERTEX_NORMALS
      object->vertexNormals[i] = direction();
#endif
    }
    object->faceCount = MaxFaces;
    for (int f = 1; f <= MaxFaces; ++f) object->faces[f].normal = direction();
    ExpectSamePasses(*object, "object " + std::to_string(n));
  }
}

// An object whose points, face normals and vertex normals are the same vectors.
std::unique_ptr<Object3D> ObjectOf(Vec3i angle, Vec3i position, const std::vector<Vec3i>& vectors) {
  auto object = std::make_unique<Object3D>();
  object->angle = angle;
  object->position = position;
  object->pointCount = static_cast<std::int16_t>(vectors.size());
  object->faceCount = static_cast<std::int16_t>(vectors.size());
  for (int i = 1; i <= static_cast<int>(vectors.size()); ++i) {
    object->points[i] = object->faces[i].normal = vectors[i - 1];
#if FACETOR_VERTEX_NORMALS
    object->vertexNormals[i] = vectors[i - 1];
#endif
  }
  return object;
}

// One value the bound cannot decide, or one that does not fit, at every place among ordinary
// ones, in passes of 1 to 17 (batches of lanes, and the rest): each is left to the one-value path,
// and the first that does not fit stops the pass where the one-value path stops it.
TEST(ExactDoubleTest, LanesLeaveEveryUndecidedOrUnfitValueToTheOneValuePath) {
  BuildAngleTables();
  eyeOffset = {0, 0, 300};
  struct Case {
    const char* what;
    Vec3i angle, position, special;
  } cases[] = {
      {"a rotated tie", {0, 0, 30}, {0, 0, 0}, {0, 1, 0}},  // m12 = 0.5
      {"a rotated tie with odd neighbours", {0, 0, 30}, {0, 0, 0}, {0, 3, 7}},
      // Halves moved off the tie by cos 270 = 2^-63, which double sums lose: rounded in double
      // alone, y would be -16 and 111.
      {"a near-tie only Extended decides", {270, 150, 0}, {-43, 15, 305}, {61, 221, 0}},
      {"another near-tie", {300, 270, 360}, {31, 18, 388}, {0, 185, -107}},
      {"a rotated value beyond 16 bits", {0, 0, 45}, {0, 0, 0}, {32767, 32767, 0}},
      {"the largest coordinates", {0, 0, 0}, {0, 0, 0}, {-32768, 32767, 32467}},
      {"a projected tie", {0, 0, 0}, {0, 0, 0}, {1, 0, 212}},
      {"a point in the eye plane", {0, 0, 0}, {0, 0, 0}, {5, 5, -300}},
      {"the centre in the eye plane", {0, 0, 0}, {0, 0, 0}, {0, 0, -300}},
      {"a divisor beyond 16 bits", {0, 0, 0}, {0, 0, 0}, {0, 0, 32467 + 1}},
      {"a screen x beyond 16 bits", {0, 0, 0}, {0, 0, 0}, {128, 0, -299}},
      {"a screen y beyond 16 bits", {0, 0, 0}, {0, 0, 0}, {0, -129, -299}},
      {"a point behind the eye", {0, 0, 0}, {0, 0, 0}, {10, 10, -556}},
  };
  for (const Case& c : cases)
    for (int count = 1; count <= 17; ++count)
      for (int at = 1; at <= count; ++at) {
        std::vector<Vec3i> vectors;
        for (int i = 1; i <= count; ++i)
          vectors.push_back(i == at ? c.special
                                    : Vec3i{static_cast<std::int16_t>(11 * i),
                                            static_cast<std::int16_t>(-7 * i),
                                            static_cast<std::int16_t>(100 + 13 * i)});
        ExpectSamePasses(
            *ObjectOf(c.angle, c.position, vectors),
            std::string(c.what) + ", " + std::to_string(at) + " of " + std::to_string(count));
      }
}

// Random passes of any length, with ties at the angles that make halves, the largest values and
// points near the eye among ordinary ones.
TEST(ExactDoubleTest, LanesWriteWhatOneAtATimeAndExtendedWrite) {
  BuildAngleTables();
  std::mt19937_64 random(94);
  const int passes = Sanitized ? 3000 : 30000;
  for (int n = 0; n < passes; ++n) {
    eyeOffset = {0, 0, static_cast<std::int16_t>(n % 16 == 0 ? AnyInt16(random) : 300)};
    const auto angle = [&] {
      return static_cast<std::int16_t>(n % 2 == 0 ? 30 * (random() % 13) : random() % 361);
    };
    const Vec3i turn{angle(), angle(), angle()};
    const auto small = [&](int range) {
      return static_cast<std::int16_t>(static_cast<int>(random() % (2 * range + 1)) - range);
    };
    std::vector<Vec3i> vectors(random() % 40);
    for (Vec3i& v : vectors) {
      switch (random() % 16) {
        case 0:
          v = {AnyInt16(random), AnyInt16(random), AnyInt16(random)};
          break;
        case 1:
          v = {small(300), small(300), static_cast<std::int16_t>(small(10) - 300)};
          break;
        default:
          v = {small(250), small(250), small(250)};
      }
    }
    const Vec3i position{small(100), small(100), static_cast<std::int16_t>(small(100) + 400)};
    ExpectSamePasses(*ObjectOf(turn, position, vectors), "pass " + std::to_string(n));
  }
}

}  // namespace

#endif
