// The flat triangle fill: rounding of the edges, the horizontal case, clipping, corner order
// and writes that stay inside the frame for any corners.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "raster/flat_fill.h"
#include "tests/unit/raster_frames.h"

namespace {

// Fills triangles with DrawFlatTriangle and checks the pixels in three ways. Fixed cases compare
// the frame, read back as spans, with spans worked out by hand. Random triangles check that corner
// order does not matter and that the guards around the frame survive. The remaining tests run
// PlainFlatFill, a simple row-by-row model in 16.16 fixed point, beside the real fill and compare
// bytes, so a change to the rounding or wrapping rules has to be made in both. The random
// generators have fixed seeds, so a failing triangle comes up again on the next run.
struct Corners {
  std::int16_t x1, y1, x2, y2, x3, y3;
};

// The frame a fill of these corners paints in colour 7 into a blank frame.
std::unique_ptr<Frame> Painted(const Corners& t, std::int16_t colour = 7) {
  auto frame = BlankFrame();
  DrawFlatTriangle(t.x1, t.y1, t.x2, t.y2, t.x3, t.y3, colour, *frame);
  return frame;
}

// One span per row, rows first..last, from a list of (first, last) columns.
std::vector<Span> Rows(int firstRow, std::vector<std::pair<int, int>> columns) {
  // Rows are numbered by counting up from firstRow: Rows(0, {{10, 10}, {9, 10}}) gives row 0
  // column 10 and row 1 columns 9 to 10.
  std::vector<Span> spans;
  for (const auto& [first, last] : columns) spans.push_back({firstRow++, first, last});
  return spans;
}

TEST(FlatFillTest, PaintsTheExpectedSpans) {
  struct Case {
    const char* what;
    Corners corners;
    std::vector<Span> spans;
  };
  // Both ends of a span are painted. In "steep edge" the slanted side moves 2 / 4 = 0.5 a row, so
  // it stands at 0, 0.5, 1, 1.5, 2 and rounds to 0, 1, 1, 2, 2. In "top above the frame" the three
  // rows above row 0 still move the edges: from 5 they reach 5 - 3 = 2 and 5 + 3 = 8 at row 0.
  const Case cases[] = {
      {"one point", {100, 100, 100, 100, 100, 100}, {{100, 100, 100}}},
      {"one row", {10, 50, 200, 50, 100, 50}, {{50, 10, 200}}},
      {"one row at the bottom", {10, 199, 200, 199, 100, 199}, {{199, 10, 200}}},
      {"one row above the frame", {10, -1, 200, -1, 100, -1}, {}},
      {"one row below the frame", {10, 200, 200, 200, 100, 200}, {}},
      {"one row wider than the frame", {-50, 20, 400, 20, 100, 20}, {{20, 0, 319}}},
      {"one row left of the frame", {-50, 20, -1, 20, -9, 20}, {}},
      {"one row right of the frame", {320, 20, 999, 20, 400, 20}, {}},
      {"half left up: 8.5 gives 9", {10, 0, 7, 2, 10, 2}, Rows(0, {{10, 10}, {9, 10}, {7, 10}})},
      {"half right up: 11.5 gives 12",
       {10, 0, 13, 2, 10, 2},
       Rows(0, {{10, 10}, {10, 12}, {10, 13}})},
      {"steep edge", {0, 0, 2, 4, 0, 4}, Rows(0, {{0, 0}, {0, 1}, {0, 1}, {0, 2}, {0, 2}})},
      {"clipped right",
       {300, 10, 340, 12, 310, 14},
       Rows(10, {{300, 300}, {303, 319}, {305, 319}, {308, 319}, {310, 310}})},
      {"a span beyond the last column",
       {319, 0, 320, 1, 319, 2},
       Rows(0, {{319, 319}, {319, 319}, {319, 319}})},
      {"top above the frame", {5, -3, 9, 1, 0, 2}, Rows(0, {{2, 8}, {1, 9}, {0, 0}})},
      {"far left of the frame", {-30000, 10, -20000, 100, -25000, 50}, {}},
      {"wholly above the frame", {10, -90, 200, -1, 100, -50}, {}},
      {"wholly below the frame", {10, 200, 200, 290, 100, 250}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SpansOf(*Painted(c.corners)), c.spans) << c.what;
}

TEST(FlatFillTest, LinesGetOnePixelARow) {
  // The middle corner lies on the line between the other two, so both edges round to the same
  // column and each of the 81 rows gets one pixel.
  std::vector<Span> column, diagonal;
  for (int y = 10; y <= 90; ++y) {
    column.push_back({y, 100, 100});
    diagonal.push_back({y, y, y});
  }
  EXPECT_EQ(SpansOf(*Painted({100, 10, 100, 50, 100, 90})), column);
  EXPECT_EQ(SpansOf(*Painted({10, 10, 50, 50, 90, 90})), diagonal);
}

TEST(FlatFillTest, FlatTopAndFlatBottomPaintTheirWholeEdges) {
  const auto top = Painted({10, 10, 50, 10, 30, 40});
  const auto bottom = Painted({30, 10, 10, 40, 50, 40});
  // The sides close in by 20 / 30 of a pixel a row, so the widths fall from 41 to 1 symmetrically
  // over 31 rows: 31 * 21 = 651.
  EXPECT_EQ(PaintedCount(*top), 651);
  EXPECT_EQ(PaintedCount(*bottom), 651);
  const std::vector<Span> topSpans = SpansOf(*top), bottomSpans = SpansOf(*bottom);
  ASSERT_EQ(topSpans.size(), 31u);
  ASSERT_EQ(bottomSpans.size(), 31u);
  EXPECT_EQ(topSpans.front(), (Span{10, 10, 50}));
  EXPECT_EQ(topSpans.back(), (Span{40, 30, 30}));
  EXPECT_EQ(bottomSpans.front(), (Span{10, 30, 30}));
  EXPECT_EQ(bottomSpans.back(), (Span{40, 10, 50}));
}

TEST(FlatFillTest, HugeTriangleFillsTheWholeFrame) {
  // By row 0 the sides are near -8000 and 8000, so every row of the frame is clipped to its full
  // width.
  const auto frame = Painted({-16000, -16000, 16000, -16000, 0, 16000});
  EXPECT_EQ(PaintedCount(*frame), FrameWidth * FrameHeight);
}

TEST(FlatFillTest, PaintsTheLowByteOfTheColour) {
  const auto frame = Painted({0, 0, 5, 0, 0, 5}, 0x1234);
  EXPECT_EQ(ColoursOf(*frame, 0), std::vector<int>(6, 0x34));
}

// Random triangles, some with tied y values, inside the range where the edges are exact.
Corners RandomTriangle(std::mt19937& random) {
  std::uniform_int_distribution<int> x(-400, 720), y(-250, 450), tie(0, 3);
  Corners t{static_cast<std::int16_t>(x(random)), static_cast<std::int16_t>(y(random)),
            static_cast<std::int16_t>(x(random)), static_cast<std::int16_t>(y(random)),
            static_cast<std::int16_t>(x(random)), static_cast<std::int16_t>(y(random))};
  // Three draws out of four give two corners the same y, which a plain random choice would rarely
  // do; these are the flat tops, flat bottoms and ties in the corner sort.
  switch (tie(random)) {
    case 0:
      t.y2 = t.y1;
      break;
    case 1:
      t.y3 = t.y2;
      break;
    case 2:
      t.y3 = t.y1;
      break;
    default:
      break;
  }
  return t;
}

TEST(FlatFillTest, CornerOrderDoesNotChangeThePixels) {
  std::mt19937 random(61);
  for (int n = 0; n < 400; ++n) {
    const Corners t = RandomTriangle(random);
    std::array<std::pair<std::int16_t, std::int16_t>, 3> corners{
        {{t.x1, t.y1}, {t.x2, t.y2}, {t.x3, t.y3}}};
    const auto first = Painted(t);
    // next_permutation stops after the last order, so only a sorted start visits all of them: six,
    // or fewer when corners coincide.
    std::sort(corners.begin(), corners.end());
    do {
      const Corners order{corners[0].first,  corners[0].second, corners[1].first,
                          corners[1].second, corners[2].first,  corners[2].second};
      ASSERT_TRUE(*Painted(order) == *first)
          << t.x1 << "," << t.y1 << " " << t.x2 << "," << t.y2 << " " << t.x3 << "," << t.y3;
    } while (std::next_permutation(corners.begin(), corners.end()));
  }
}

TEST(FlatFillTest, NeverWritesOutsideTheFrame) {
  std::mt19937 random(62);
  auto guarded = std::make_unique<GuardedFrame>();
  for (int n = 0; n < 20000; ++n) {
    // First the long edge whose step leaves 32 bits: -2^31 / -1.
    const Corners t = n == 0 ? Corners{-32768, -32768, 0, 0, 0, 32767}
                             : Corners{AnyInt16(random), AnyInt16(random), AnyInt16(random),
                                       AnyInt16(random), AnyInt16(random), AnyInt16(random)};
    DrawFlatTriangle(t.x1, t.y1, t.x2, t.y2, t.x3, t.y3, AnyInt16(random), guarded->frame);
    ASSERT_TRUE(guarded->GuardsIntact())
        << t.x1 << "," << t.y1 << " " << t.x2 << "," << t.y2 << " " << t.x3 << "," << t.y3;
  }
}

// The fill as plainly as it can be written: every row from the top corner walked with single
// wrapping steps, every pixel stored alone. The real fill must paint the same bytes.
void PlainFlatFill(Corners t, std::uint8_t colour, Frame& frame) {
  using std::swap;
  // Three compare-and-swaps leave y1 <= y2 <= y3. Corners with equal y may stay in either order,
  // as the smaller and larger edge are picked again on each row.
  if (t.y1 > t.y2) swap(t.x1, t.x2), swap(t.y1, t.y2);
  if (t.y1 > t.y3) swap(t.x1, t.x3), swap(t.y1, t.y3);
  if (t.y2 > t.y3) swap(t.x2, t.x3), swap(t.y2, t.y3);
  const auto fill = [&](int y, int lo, int hi) {
    // A span wholly off one side must be dropped before clamping: -50..-1 would otherwise clamp to
    // 0..0 and paint column 0. The row is not checked here, so callers must pass 0 to 199.
    if ((lo < 0 && hi < 0) || (lo > 319 && hi > 319)) return;
    lo = std::clamp(lo, 0, 319);
    hi = std::clamp(hi, 0, 319);
    for (int x = lo; x <= hi; ++x) frame[y * 320 + x] = colour;
  };
  // After the sort this means all three y are equal. Returning here also keeps the long edge's
  // division below from dividing by zero.
  if (t.y1 == t.y3) {
    if (t.y1 >= 0 && t.y1 <= 199)
      fill(t.y1, std::min({t.x1, t.x2, t.x3}), std::max({t.x1, t.x2, t.x3}));
    return;
  }
  const auto wrap = [](std::int64_t v) { return static_cast<std::int32_t>(v); };
  // Dividing in 64 bits lets the extreme case wrap instead of overflowing: dx = 32768 gives 2^31,
  // which wraps to -2^31, and dy = 65535 becomes -1 in 16 bits; the quotient 2^31 wraps to -2^31
  // again. As dy is 1 to 65535 here, the cast cannot make it 0.
  const auto divide = [&](std::int64_t dx, int dy) {
    return wrap(std::int64_t{wrap(dx * 65536)} / static_cast<std::int16_t>(dy));
  };
  const std::int32_t s12 = t.y2 != t.y1 ? divide(t.x2 - t.x1, t.y2 - t.y1) : 0;
  const std::int32_t s23 = t.y3 != t.y2 ? divide(t.x3 - t.x2, t.y3 - t.y2) : 0;
  const std::int32_t s13 = divide(t.x3 - t.x1, t.y3 - t.y1);
  // The long edge from corner 1 to corner 3 is a; b goes by way of corner 2 and starts there when
  // the top is flat.
  std::int32_t a = t.x1 * 65536, b = (t.y1 == t.y2 ? t.x2 : t.x1) * 65536;
  // Adds bit 15, the half, to the whole part, so halves go up: 8.5 gives 9 and -0.5 gives 0.
  const auto round = [](std::int32_t v) {
    return static_cast<std::int16_t>((v >> 16) + ((v >> 15) & 1));
  };
  for (int y = t.y1; y <= t.y3; ++y) {
    if (y > 199) return;
    if (y >= 0) fill(y, round(std::min(a, b)), round(std::max(a, b)));
    // The steps come after the row is filled, and rows above the frame take them too. At the
    // middle row b is not reset to x2, so it keeps the truncation of its step: 2 columns over 3
    // rows step by 43690 and arrive at 131070, not 131072, which still rounds to 2.
    if (y < t.y2) b = wrap(std::int64_t{b} + s12);
    if (y < t.y3) a = wrap(std::int64_t{a} + s13);
    if (y >= t.y2) b = wrap(std::int64_t{b} + s23);
  }
}

TEST(FlatFillTest, PaintsWhatARowByRowWalkPaints) {
  std::mt19937 random(63);
  auto expected = BlankFrame(), actual = BlankFrame();
  for (int n = 0; n < 3000; ++n) {
    Corners t = RandomTriangle(random);
    // Odd rounds use corners from the whole 16-bit range, where the steps can wrap. The frames are
    // not cleared between rounds, so a pixel that only one fill paints shows up against the
    // earlier colours.
    if (n % 2 == 1)
      t = {AnyInt16(random), AnyInt16(random), AnyInt16(random),
           AnyInt16(random), AnyInt16(random), AnyInt16(random)};
    const auto colour = static_cast<std::uint8_t>(n % 250);
    PlainFlatFill(t, colour, *expected);
    DrawFlatTriangle(t.x1, t.y1, t.x2, t.y2, t.x3, t.y3, colour, *actual);
    ASSERT_TRUE(*actual == *expected)
        << t.x1 << "," << t.y1 << " " << t.x2 << "," << t.y2 << " " << t.x3 << "," << t.y3;
  }
}

}  // namespace

namespace {

// Short spans are stored by replacing bytes inside a wider block: every length at every column
// of the first, a middle and the last row, also clipped at both edges, paints the span and
// leaves every byte around it as it was, down to the frame's last byte.
TEST(FlatFillTest, SpansOfEveryLengthAtEveryColumnLeaveTheirNeighbours) {
  auto pattern = std::make_unique<Frame>();
  // Neighbouring bytes differ by 7, modulo 256, and the pattern repeats only after 256 bytes, so a
  // neighbour overwritten with a nearby byte is noticed.
  for (std::size_t i = 0; i < pattern->size(); ++i)
    pattern->at(i) = static_cast<std::uint8_t>(i * 7);
  auto expected = std::make_unique<Frame>(*pattern), actual = std::make_unique<Frame>(*pattern);
  for (const std::int16_t y : {0, 100, 199}) {
    // The window is the painted row and the ones above and below it, cut at the frame: rows 0 to
    // 1, 99 to 101 and 198 to 199. Only these rows are compared and restored.
    const std::size_t from = std::max(y - 1, 0) * FrameWidth;
    const std::size_t to = std::min(y + 2, FrameHeight) * FrameWidth;
    for (int first = -40; first <= FrameWidth + 8; ++first) {
      for (int length = 0; length <= 40; ++length) {
        const auto x1 = static_cast<std::int16_t>(first);
        const auto x2 = static_cast<std::int16_t>(first + length);
        // Equal y values take the one-row case, which paints first to first + length inclusive, so
        // length 0 is one pixel.
        const Corners t{x1, y, x2, y, x1, y};
        const auto colour = static_cast<std::uint8_t>(first + length);
        PlainFlatFill(t, colour, *expected);
        DrawFlatTriangle(t.x1, t.y1, t.x2, t.y2, t.x3, t.y3, colour, *actual);
        ASSERT_TRUE(
            std::equal(actual->begin() + from, actual->begin() + to, expected->begin() + from))
            << "row " << y << ", columns " << first << ".." << first + length;
        // Both frames get the pattern back, or the next span would be compared over bytes this one
        // had already painted.
        std::copy(pattern->begin() + from, pattern->begin() + to, expected->begin() + from);
        std::copy(pattern->begin() + from, pattern->begin() + to, actual->begin() + from);
      }
    }
  }
}

}  // namespace
