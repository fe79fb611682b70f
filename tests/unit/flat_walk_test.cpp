// The flat fill at every level with a way of its own against the plain fill: one-pixel spans,
// spans about as wide as the stores, clipped at either edge, at the frame's first and last bytes,
// the largest coordinates, and random triangles, each compared frame for frame over a background
// that every stray byte would change.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "raster/flat_fill.h"
#include "tests/support/levels.h"
#include "tests/unit/raster_frames.h"

// The flat walk's division by short row counts, as the x86 levels have it.
#define FACETOR_LEVEL under_test
#include "fast/x86/short_divide.h"
#undef FACETOR_LEVEL

namespace {

struct Triangle {
  std::int16_t x1, y1, x2, y2, x3, y3;
};

std::string Text(const Triangle& t) {
  return std::to_string(t.x1) + "," + std::to_string(t.y1) + " " + std::to_string(t.x2) + "," +
         std::to_string(t.y2) + " " + std::to_string(t.x3) + "," + std::to_string(t.y3);
}

// A frame whose bytes differ from their neighbours and from the fill's colours.
std::unique_ptr<Frame> PatternFrame() {
  auto frame = std::make_unique<Frame>();
  for (std::size_t i = 0; i < frame->size(); ++i)
    frame->at(i) = static_cast<std::uint8_t>(0x80 | (i * 7));
  return frame;
}

class FlatWalkTest : public testing::Test {
 protected:
  // Paints t in colour into frame at the level.
  static void Draw(fast::EngineLevel level, const Triangle& t, std::int16_t colour, Frame& frame) {
    const AtLevel at(level);
    DrawFlatTriangle(t.x1, t.y1, t.x2, t.y2, t.x3, t.y3, colour, frame);
  }

  // Whether every level with a flat fill of its own paints t into a copy of background as the
  // plain fill does.
  static void ExpectSameFrames(const Triangle& t, std::int16_t colour, const Frame& background) {
    auto expected = std::make_unique<Frame>(background);
    Draw(fast::EngineLevel::Plain, t, colour, *expected);
    for (const fast::EngineLevel level : LevelsWithOwnWay(Stage::FlatFill)) {
      auto actual = std::make_unique<Frame>(background);
      Draw(level, t, colour, *actual);
      ASSERT_TRUE(*actual == *expected) << fast::LevelName(level) << ": " << Text(t);
    }
  }
};

TEST_F(FlatWalkTest, EdgeCasesPaintTheReferenceBytes) {
  std::vector<Triangle> cases = {
      {100, 100, 100, 100, 100, 100},             // one pixel
      {0, 0, 0, 0, 0, 0},                         // the frame's first byte
      {319, 199, 319, 199, 319, 199},             // its last byte
      {10, 50, 200, 50, 100, 50},                 // one row
      {-50, 20, 400, 20, 100, 20},                // one row wider than the frame
      {10, -1, 200, -1, 100, -1},                 // one row above the frame
      {10, 200, 200, 200, 100, 200},              // and below it
      {100, 10, 100, 50, 100, 90},                // a column
      {10, 10, 50, 50, 90, 90},                   // a diagonal
      {10, 10, 50, 10, 30, 40},                   // flat top
      {30, 10, 10, 40, 50, 40},                   // flat bottom
      {10, 0, 7, 2, 10, 2},                       // halves round up
      {10, 0, 13, 2, 10, 2},                      //
      {0, 0, 2, 4, 0, 4},                         // a steep edge
      {300, 10, 340, 12, 310, 14},                // clipped right
      {319, 0, 320, 1, 319, 2},                   // a span beyond the last column
      {5, -3, 9, 1, 0, 2},                        // top above the frame
      {-30000, 10, -20000, 100, -25000, 50},      // far left of the frame
      {-16000, -16000, 16000, -16000, 0, 16000},  // the whole frame
      {-5, 10, 400, 100, 500, 50},                // clipped at both edges
      {-40, 0, 20, 199, -40, 199},                // clipped left to the last row
      {250, 150, 400, 199, 300, 260},             // clipped right past the last byte
      {-32768, -32768, 0, 0, 0, 32767},           // a step of -2^31 / -1
      {-32768, 0, 32767, 1, -32768, 2},           // a row 65,535 wide
      {-32768, -32768, 32767, -32768, 0, 32767},  // the largest coordinates
      {0, -32768, 319, 32767, 100, 0},            // rows 65,535 apart
      {-16384, 5, 16383, 100, 0, 180},            // the widest tame triangle
      {0, -16384, 319, 16383, 160, 0},            // and the tallest
      {119, 22, 269, 111, 270, 111},              // a tied sliver
      {120, 150, 121, 150, 120, 199},             // to the frame's last row
  };
  // Spans of the widths around the stores' at the left edge, inside, at the right edge and at
  // the frame's last byte: a one-row triangle, and a row in the middle of a pointed one.
  for (const int width : {1, 2, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 320}) {
    for (const int first : {0, 1, 7, 100, FrameWidth - width}) {
      const auto x1 = static_cast<std::int16_t>(first);
      const auto x2 = static_cast<std::int16_t>(first + width - 1);
      for (const std::int16_t y : {0, 101, 199}) {
        cases.push_back({x1, y, x2, y, x1, y});
        cases.push_back(
            {x1, static_cast<std::int16_t>(y - 1), x2, y, x1, static_cast<std::int16_t>(y + 1)});
        cases.push_back({static_cast<std::int16_t>(x1 - 40), y, x2, y, x1, y});
        cases.push_back({x1, y, static_cast<std::int16_t>(x2 + 40), y, x1, y});
      }
    }
  }
  const auto background = PatternFrame();
  for (const Triangle& t : cases) ExpectSameFrames(t, 0x1234, *background);
}

TEST_F(FlatWalkTest, SpansOfEveryLengthAtEveryColumnPaintTheReferenceBytes) {
  // Row y alone gets a span from column first, length + 1 pixels wide: corners (first, y - 1),
  // (first + length, y), (first, y + 1), and the rows around it get one pixel.
  const auto pattern = PatternFrame();
  auto expected = std::make_unique<Frame>(*pattern), actual = std::make_unique<Frame>(*pattern);
  const auto levels = LevelsWithOwnWay(Stage::FlatFill);
  for (const int y : {0, 199}) {
    const std::size_t from = std::max(y - 1, 0) * FrameWidth;
    const std::size_t to = std::min(y + 2, FrameHeight) * FrameWidth;
    for (int first = -70; first <= FrameWidth + 2; ++first) {
      for (int length = 0; length <= 400; length += length < 140 ? 1 : 37) {
        const auto x1 = static_cast<std::int16_t>(first);
        const Triangle t{x1,
                         static_cast<std::int16_t>(y - 1),
                         static_cast<std::int16_t>(first + length),
                         static_cast<std::int16_t>(y),
                         x1,
                         static_cast<std::int16_t>(y + 1)};
        const auto colour = static_cast<std::int16_t>(length & 0x7F);
        Draw(fast::EngineLevel::Plain, t, colour, *expected);
        for (const fast::EngineLevel level : levels) {
          Draw(level, t, colour, *actual);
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

TEST_F(FlatWalkTest, RandomTrianglesPaintTheReferenceBytes) {
  std::mt19937 random(75);
  std::uniform_int_distribution<int> x(-100, 420), y(-60, 260), small(-40, 40);
  const auto background = PatternFrame();
  for (int n = 0; n < 6000; ++n) {
    Triangle t{};
    switch (n % 3) {
      case 0:  // near or across the frame
        t = {static_cast<std::int16_t>(x(random)), static_cast<std::int16_t>(y(random)),
             static_cast<std::int16_t>(x(random)), static_cast<std::int16_t>(y(random)),
             static_cast<std::int16_t>(x(random)), static_cast<std::int16_t>(y(random))};
        break;
      case 1: {  // small, as the programs' models paint them
        const int cx = x(random), cy = y(random);
        const auto corner = [&](int c) { return static_cast<std::int16_t>(c + small(random)); };
        t = {corner(cx), corner(cy), corner(cx), corner(cy), corner(cx), corner(cy)};
        break;
      }
      default:
        t = {AnyInt16(random), AnyInt16(random), AnyInt16(random),
             AnyInt16(random), AnyInt16(random), AnyInt16(random)};
        break;
    }
    if (n % 7 == 0) t.y2 = t.y1;
    if (n % 11 == 0) t.y3 = t.y2;
    ExpectSameFrames(t, static_cast<std::int16_t>(n), *background);
  }
}

// The fast walks' edge steps: every quotient of a 16.16 column difference by a short row count,
// and the largest numerators, against the machine's truncating division.
TEST(ShortDivideTest, GivesTheTruncatingQuotient) {
  using namespace fast::under_test;
  for (int d = 1; d <= MaxShortDivisor; ++d) {
    for (int dx = -32767; dx <= 32767; ++dx)
      ASSERT_EQ(DivideShort(dx * 65536, d), dx * 65536 / d) << dx << " * 65536 / " << d;
    for (const std::int32_t n : {INT32_MAX, INT32_MAX - 1, -INT32_MAX, -INT32_MAX + 1, 1, -1, 0})
      ASSERT_EQ(DivideShort(n, d), n / d) << n << " / " << d;
  }
  EXPECT_EQ(DivideShort(12345 * 65536, 0), 0);
}

}  // namespace
