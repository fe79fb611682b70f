// The Gouraud fill at every level with a way of its own against the plain fill and its unrolled
// sequence: one-pixel spans, spans clipped at either edge, spans of every length at every column,
// the largest coordinates, colours that wrap, and random triangles, each compared frame for
// frame; and the fast walk's reciprocals against the divisions they replace.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "raster/gouraud_fill.h"
#include "tests/support/levels.h"
#include "tests/unit/raster_frames.h"

// The fast walk's reciprocals, as the x86 levels have them.
#define FACETOR_LEVEL under_test
#include "fast/x86/gouraud_walk.h"
#undef FACETOR_LEVEL

namespace {

struct Triangle {
  std::int16_t x1, y1, c1, x2, y2, c2, x3, y3, c3;
};

std::string Text(const Triangle& t) {
  return std::to_string(t.x1) + "," + std::to_string(t.y1) + "," + std::to_string(t.c1) + " " +
         std::to_string(t.x2) + "," + std::to_string(t.y2) + "," + std::to_string(t.c2) + " " +
         std::to_string(t.x3) + "," + std::to_string(t.y3) + "," + std::to_string(t.c3);
}

class GouraudSpanTest : public testing::Test {
 protected:
  void SetUp() override { BuildSpanTable(); }

  // Paints t into frame at the level.
  static void Draw(fast::EngineLevel level, const Triangle& t, Frame& frame) {
    const AtLevel at(level);
    DrawGouraudTriangle(t.x1, t.y1, t.c1, t.x2, t.y2, t.c2, t.x3, t.y3, t.c3, frame);
  }

  // Whether every level with a Gouraud fill of its own paints t into a copy of background as
  // the plain fill does.
  static void ExpectSameFrames(const Triangle& t, const Frame& background) {
    auto expected = std::make_unique<Frame>(background);
    Draw(fast::EngineLevel::Plain, t, *expected);
    for (const fast::EngineLevel level : LevelsWithOwnWay(Stage::GouraudFill)) {
      auto actual = std::make_unique<Frame>(background);
      Draw(level, t, *actual);
      ASSERT_TRUE(*actual == *expected) << fast::LevelName(level) << ": " << Text(t);
    }
  }
};

TEST(GouraudReciprocalTest, EveryQuotientTheWalkTakesIsTheDivisions) {
  using namespace fast::under_test;
  // Every dividend the walk hands over, by every divisor with a reciprocal.
  for (int k = 1; k < ReciprocalLimit; ++k) {
    for (std::int32_t n = -32768; n <= 32768; ++n) {
      ASSERT_EQ(QuotientSmall(n, k), n / k) << n << " / " << k;
      const auto wide = static_cast<std::int32_t>(static_cast<std::int64_t>(n) * 65536 / k);
      ASSERT_EQ(QuotientSmall16(n, k), wide) << n << " * 65536 / " << k;
    }
  }
  EXPECT_EQ(QuotientSmall(-32768, 0), 0);
  EXPECT_EQ(QuotientSmall16(32767, 0), 0);
}

TEST_F(GouraudSpanTest, EdgeCasesPaintTheReferenceBytes) {
  const Triangle cases[] = {
      {0, 0, 0, 2, 1, 32, 0, 2, 0},                          // three pixels
      {20, 0, 0, 21, 1, 32, 20, 2, 0},                       // w = 1: two pixels
      {-4, 0, 0, 1, 1, 32, -4, 2, 0},                        // clipped to column 0 and 1
      {-9, 0, 5, 0, 1, 200, -9, 2, 5},                       // clipped to column 0 alone
      {319, 0, 3, 330, 1, 90, 319, 2, 3},                    // clipped to column 319 alone
      {316, 0, 0, 325, 3, 30, 316, 6, 0},                    // clipped right
      {-5, 10, 1, 400, 100, 2, 500, 50, 3},                  // clipped at both edges
      {-16000, -16000, 0, 16000, -16000, 32, 0, 16000, 16},  // the whole frame
      {-32768, -32768, 0, 32767, -32768, 255, 0, 32767, 128},
      {-32768, 0, 0, 32767, 1, 255, -32768, 2, 0},   // a row 65,535 wide
      {0, 0, 0, -32768, 1, 0, 32767, 1, 128},        // a span step of -32768 / -1
      {-32768, -32768, 0, 0, 0, 0, 0, 32767, -128},  // an x step of -2^31 / -1
      {0, 5, -32768, 319, 100, 32767, 10, 199, 0},   // colours that wrap
      {119, 22, 29, 269, 111, 10, 270, 111, 23},     // a tied sliver
      {119, 22, 29, 270, 111, 23, 269, 111, 10},
      {10, 10, 0, 50, 10, 32, 30, 40, 16},       // flat top
      {30, 10, 0, 10, 40, 32, 50, 40, 16},       // flat bottom
      {0, 190, 0, 319, 199, 255, 0, 260, 128},   // the frame's last row, to its last byte
      {0, -1, 0, 5, 0, 40, 0, 1, 0},             // the frame's first byte, in row 0
      {-3, -600, 0, 2, 0, 40, -3, 600, 0},       // rows of more than 511 on both sides
      {-300, 10, 0, 330, 11, 127, -300, 12, 0},  // a row 630 wide, clipped at both edges
      {-2, 20, 9, 1, 21, 60, -2, 22, 9},         // two columns left of the frame, two in it
      {318, 20, 9, 340, 21, 60, 318, 22, 9},     // two columns in the frame, the rest right
      {5, -40, 0, 60, -20, 32, 30, 30, 16},      // corner 2 above the frame
  };
  auto background = BlankFrame();
  for (const Triangle& t : cases) ExpectSameFrames(t, *background);
}

TEST_F(GouraudSpanTest, SpansOfEveryLengthAtEveryColumnPaintTheReferenceBytes) {
  // Row y alone gets a span from column first, length + 1 pixels wide: corners (first, y - 1),
  // (first + length, y), (first, y + 1). The bytes around it hold a pattern that must stay.
  auto pattern = std::make_unique<Frame>();
  for (std::size_t i = 0; i < pattern->size(); ++i)
    pattern->at(i) = static_cast<std::uint8_t>(i * 7);
  auto expected = std::make_unique<Frame>(*pattern), actual = std::make_unique<Frame>(*pattern);
  const auto levels = LevelsWithOwnWay(Stage::GouraudFill);
  for (const int y : {0, 1, 199}) {
    const std::size_t from = std::max(y - 1, 0) * FrameWidth;
    const std::size_t to = std::min(y + 2, FrameHeight) * FrameWidth;
    for (int first = -340; first <= FrameWidth; ++first) {
      for (int length = 1; length <= 340; ++length) {
        const auto c1 = static_cast<std::int16_t>((first * 31 + length) & 0xFF);
        const auto c2 = static_cast<std::int16_t>((length * 13) & 0xFF);
        const Triangle t{
            static_cast<std::int16_t>(first),          static_cast<std::int16_t>(y - 1), c1,
            static_cast<std::int16_t>(first + length), static_cast<std::int16_t>(y),     c2,
            static_cast<std::int16_t>(first),          static_cast<std::int16_t>(y + 1), c1};
        Draw(fast::EngineLevel::Plain, t, *expected);
        for (const fast::EngineLevel level : levels) {
          Draw(level, t, *actual);
          ASSERT_TRUE(
              std::equal(actual->begin() + from, actual->begin() + to, expected->begin() + from))
              << fast::LevelName(level) << ": " << Text(t);
          std::copy(pattern->begin() + from, pattern->begin() + to, actual->begin() + from);
        }
        std::copy(pattern->begin() + from, pattern->begin() + to, expected->begin() + from);
      }
    }
  }
}

TEST_F(GouraudSpanTest, RandomTrianglesPaintTheReferenceBytes) {
  std::mt19937 random(74);
  std::uniform_int_distribution<int> near(-100, 420), colour(0, 255);
  auto background = BlankFrame();
  for (int n = 0; n < 4000; ++n) {
    std::int16_t v[9];
    for (int k = 0; k < 9; ++k) {
      if (n % 3 == 2)
        v[k] = AnyInt16(random);
      else
        v[k] = static_cast<std::int16_t>(k % 3 == 2 ? colour(random) : near(random));
    }
    ExpectSameFrames({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]}, *background);
  }
}

}  // namespace
