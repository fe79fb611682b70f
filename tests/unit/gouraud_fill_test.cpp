// The Gouraud triangle fill: the span table, truncated edges, the unpainted first row, 8.8
// colours, clipping that keeps the colours, corner order and writes that stay inside the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "raster/gouraud_fill.h"
#include "tests/unit/raster_frames.h"

namespace {

// Triangles go through Draw into a blank, guarded or reused frame, and the tests read the result
// back as spans of painted columns, colours of a row or a count of pixels. The fixture builds the
// span table before each test, ahead of the first fill. Expected values come from hand-worked
// rows, from closed formulas, and at the end from PlainGouraudFill, a slow model run beside the
// real fill on the same corners. Colour 0 counts as painted, so a blank pixel must hold something
// else.
struct Corner {
  std::int16_t x, y, c;
};
using Triangle = std::array<Corner, 3>;

class GouraudFillTest : public testing::Test {
 protected:
  void SetUp() override { BuildSpanTable(); }

  // The frame a fill of these corners paints into a blank frame.
  static std::unique_ptr<Frame> Painted(const Triangle& t) {
    auto frame = BlankFrame();
    Draw(t, *frame);
    return frame;
  }
  static void Draw(const Triangle& t, Frame& frame) {
    DrawGouraudTriangle(t[0].x, t[0].y, t[0].c, t[1].x, t[1].y, t[1].c, t[2].x, t[2].y, t[2].c,
                        frame);
  }
};

// The colours n, n + step, ... of a run of count pixels.
std::vector<int> Ramp(int first, int step, int count) {
  std::vector<int> colours;
  for (int k = 0; k < count; ++k) colours.push_back(first + k * step);
  return colours;
}

// Entry k is (319 - k) * 6, so entry 1 is 318 * 6 = 1908. The second build must give the same
// table, since the fixture rebuilds it for every test.
TEST_F(GouraudFillTest, SpanTableEntersTheSequenceSixBytesAStepFromTheEnd) {
  EXPECT_EQ(spanTable[0], 1914);
  EXPECT_EQ(spanTable[1], 1908);
  EXPECT_EQ(spanTable[318], 6);
  EXPECT_EQ(spanTable[319], 0);
  BuildSpanTable();
  EXPECT_EQ(spanTable[0], 1914);
}

// A point and a single row have no height. The column and the sloping line have height, but both
// edges share a column in each row, and a row whose ends fall in the same column is not painted.
TEST_F(GouraudFillTest, DegenerateTrianglesPaintNothing) {
  const Triangle cases[] = {
      {{{100, 100, 5}, {100, 100, 9}, {100, 100, 30}}},  // one point
      {{{10, 50, 0}, {200, 50, 32}, {100, 50, 16}}},     // one row
      {{{100, 10, 0}, {100, 50, 32}, {100, 90, 16}}},    // one column
      {{{10, 10, 3}, {50, 50, 20}, {90, 90, 7}}},        // one sloping line
      {{{-50, 10, 1}, {-10, 100, 2}, {-30, 50, 3}}},     // left of the frame
      {{{400, 10, 1}, {500, 100, 2}, {450, 50, 3}}},     // right of the frame
      {{{10, -90, 1}, {200, -1, 2}, {100, -50, 3}}},     // above the frame
      {{{10, 200, 1}, {200, 290, 2}, {100, 250, 3}}},    // below the frame
  };
  for (const Triangle& t : cases)
    EXPECT_EQ(PaintedCount(*Painted(t)), 0) << t[0].x << "," << t[0].y << " " << t[1].x << ","
                                            << t[1].y << " " << t[2].x << "," << t[2].y;
}

// In the falling case row 11 runs from 768 to 512 in 8.8 over 20 columns. The step -256 / 20
// truncates to -12, so the second pixel is 756 >> 8 = 2 and the last 528 >> 8 = 2. In the case
// clipped right the step is 2560 / 3 = 853, and the fourth pixel is 2559 >> 8 = 9, not 10.
TEST_F(GouraudFillTest, RowsGetTheTruncatedColoursOfTheirSpans) {
  struct Row {
    int y, first;
    std::vector<int> colours;
  };
  struct Case {
    const char* what;
    Triangle corners;
    std::vector<Row> rows;  // every painted row
  };
  const Case cases[] = {
      {"pointed top and bottom",
       {{{0, 0, 0}, {4, 2, 8}, {0, 4, 16}}},
       {{1, 0, {4, 4, 4}}, {2, 0, {8, 8, 8, 8, 8}}, {3, 0, {12, 12, 12}}}},
      {"one row between two pointed ends",
       {{{0, 0, 0}, {10, 1, 20}, {0, 2, 0}}},
       {{1, 0, Ramp(0, 2, 11)}}},
      {"a row of three", {{{0, 0, 0}, {2, 1, 32}, {0, 2, 0}}}, {{1, 0, {0, 16, 32}}}},
      {"two pixels: the left colour, then exactly the right one",
       {{{20, 0, 0}, {21, 1, 32}, {20, 2, 0}}},
       {{1, 20, {0, 32}}}},
      {"a falling colour is truncated",
       {{{10, 10, 1}, {50, 11, 2}, {30, 11, 3}}},
       {{11, 30, {3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}}}},
      {"clipped left: the colours of the unclipped span",
       {{{-4, 0, 0}, {4, 2, 32}, {-4, 4, 0}}},
       {{1, 0, {16}}, {2, 0, {16, 20, 24, 28, 32}}, {3, 0, {16}}}},
      {"clipped right",
       {{{316, 0, 0}, {325, 3, 30}, {316, 6, 0}}},
       {{1, 316, {0, 3, 6, 9}},
        {2, 316, {0, 3, 6, 9}},
        {3, 316, {0, 3, 6, 9}},
        {4, 316, {0, 3, 6, 9}},
        {5, 316, {0, 3, 6, 9}}}},
  };
  for (const Case& c : cases) {
    const auto frame = Painted(c.corners);
    std::vector<Span> spans;
    for (const Row& row : c.rows) {
      // A Span holds both end columns, so the last one is first + size - 1.
      spans.push_back({row.y, row.first, row.first + static_cast<int>(row.colours.size()) - 1});
      EXPECT_EQ(ColoursOf(*frame, row.y), row.colours) << c.what << ", row " << row.y;
    }
    // Comparing the whole list also fails on a painted row that the case does not list.
    EXPECT_EQ(SpansOf(*frame), spans) << c.what;
  }
}

// In row 3 the right end is at column 6 with colour 24, which gives 24 / 6 = 4 a pixel. The rows
// above and below keep that ratio.
TEST_F(GouraudFillTest, WideningSpansRiseByTheirColourStep) {
  const auto frame = Painted({{{0, 0, 0}, {6, 3, 24}, {0, 6, 0}}});
  const std::vector<Span> spans{{1, 0, 2}, {2, 0, 4}, {3, 0, 6}, {4, 0, 4}, {5, 0, 2}};
  EXPECT_EQ(SpansOf(*frame), spans);
  EXPECT_EQ(ColoursOf(*frame, 3), Ramp(0, 4, 7));
}

// With a flat top the short edge starts at corner 1 and moves to corner 2 only for the next row,
// so row 10 has no width. Truncated edge steps explain the last row: 20 / 30 of a column is 43690
// in 16.16, and thirty of them from column 30 end just short of 50, hence 49.
TEST_F(GouraudFillTest, TheFirstRowIsNeverPainted) {
  const auto top = Painted({{{10, 10, 0}, {50, 10, 32}, {30, 40, 16}}});
  const auto bottom = Painted({{{30, 10, 0}, {10, 40, 32}, {50, 40, 16}}});
  EXPECT_EQ(PaintedCount(*top), 620);
  EXPECT_EQ(PaintedCount(*bottom), 640);
  const std::vector<Span> topSpans = SpansOf(*top), bottomSpans = SpansOf(*bottom);
  ASSERT_FALSE(topSpans.empty());
  ASSERT_FALSE(bottomSpans.empty());
  EXPECT_EQ(topSpans.front().y, 11);
  EXPECT_EQ(topSpans.back().y, 40);
  EXPECT_EQ(bottomSpans.front().y, 11);
  EXPECT_EQ(bottomSpans.back(), (Span{40, 10, 49}));
}

// The left edge moves 4.5 columns a row and the upper right edge 12.625. Row 11 therefore runs
// from -0.5 to 7.625, row 40 starts at 130, and row 82 starts at exactly 319. Row 83 would start
// at 323.5, so 72 rows are painted.
TEST_F(GouraudFillTest, OneCornerLeftAndTwoRightOfTheFrameIsStillPainted) {
  const std::vector<Span> spans = SpansOf(*Painted({{{-5, 10, 1}, {400, 100, 2}, {500, 50, 3}}}));
  ASSERT_EQ(spans.size(), 72u);
  EXPECT_EQ(spans.front(), (Span{11, 0, 7}));
  EXPECT_EQ(spans[40 - 11], (Span{40, 130, 319}));
  EXPECT_EQ(spans.back(), (Span{82, 319, 319}));
}

// The side is chosen by comparing the long edge's whole column at the middle corner's row with
// that corner's column. In the first order the long edge ends just under 270, giving 269 against
// 269. The tie makes it the left edge although it lies to the right, so no row has a positive
// width.
TEST_F(GouraudFillTest, TiedCornersDecideWhichSideASliverIsOn) {
  EXPECT_EQ(PaintedCount(*Painted({{{119, 22, 29}, {269, 111, 10}, {270, 111, 23}}})), 0);
  EXPECT_EQ(PaintedCount(*Painted({{{119, 22, 29}, {270, 111, 23}, {269, 111, 10}}})), 90);
}

TEST_F(GouraudFillTest, SpansOfEveryLengthGetTheColoursOfTheirSteps) {
  // Row 1 of (0, 0), (w, 1), (0, 2) spans 0..w with the colour rising from 0 by 32/w a pixel;
  // spans of one pixel come from clipping at either border.
  for (int w = 1; w <= 319; ++w) {
    const auto frame = Painted({{{0, 0, 0}, {static_cast<std::int16_t>(w), 1, 32}, {0, 2, 0}}});
    // Truncation can leave the last pixel below 32: for w = 3 the step is 2730 and the colours are
    // 0, 10, 21, 31.
    const int step = 32 * 256 / w;
    std::vector<int> colours;
    for (int k = 0; k <= w; ++k) colours.push_back((k * step) >> 8);
    ASSERT_EQ(SpansOf(*frame), (std::vector<Span>{{1, 0, w}})) << "w " << w;
    ASSERT_EQ(ColoursOf(*frame, 1), colours) << "w " << w;
  }
  const auto left = Painted({{{-10, 0, 0}, {0, 1, 20}, {-10, 2, 0}}});
  EXPECT_EQ(SpansOf(*left), (std::vector<Span>{{1, 0, 0}}));
  EXPECT_EQ(ColoursOf(*left, 1), std::vector<int>{20});
  const auto right = Painted({{{319, 0, 4}, {330, 1, 20}, {319, 2, 4}}});
  EXPECT_EQ(SpansOf(*right), (std::vector<Span>{{1, 319, 319}}));
  EXPECT_EQ(ColoursOf(*right, 1), std::vector<int>{4});
}

TEST_F(GouraudFillTest, HugeTriangleFillsTheWholeFrame) {
  EXPECT_EQ(PaintedCount(*Painted({{{-16000, -16000, 5}, {16000, -16000, 5}, {0, 16000, 5}}})),
            FrameWidth * FrameHeight);
}

// Random triangles inside the range where the arithmetic is exact.
Triangle RandomTriangle(std::mt19937& random) {
  // The largest colour difference is 120, and 120 * 256 = 30720 still fits a signed 16-bit value,
  // where 128 * 256 would wrap.
  std::uniform_int_distribution<int> x(-400, 720), y(-250, 450), c(0, 120);
  Triangle t;
  for (Corner& corner : t)
    corner = {static_cast<std::int16_t>(x(random)), static_cast<std::int16_t>(y(random)),
              static_cast<std::int16_t>(c(random))};
  return t;
}

TEST_F(GouraudFillTest, WithDistinctRowsCornerOrderDoesNotChangeTheFrame) {
  std::mt19937 random(71);
  for (int n = 0; n < 400; ++n) {
    Triangle t = RandomTriangle(random);
    // Corners on the same row are skipped because their order can decide which side the long edge
    // is on, as the tied sliver shows.
    if (t[0].y == t[1].y || t[1].y == t[2].y || t[0].y == t[2].y) continue;
    const auto first = Painted(t);
    std::sort(t.begin(), t.end(), [](const Corner& a, const Corner& b) { return a.x < b.x; });
    do {
      ASSERT_TRUE(*Painted(t) == *first) << t[0].x << "," << t[0].y << " " << t[1].x << ","
                                         << t[1].y << " " << t[2].x << "," << t[2].y;
    } while (std::next_permutation(t.begin(), t.end(), [](const Corner& a, const Corner& b) {
      return a.x < b.x || (a.x == b.x && a.y < b.y);
    }));
  }
}

TEST_F(GouraudFillTest, NeverWritesOutsideTheFrame) {
  // The quotients that leave their width: an x step of -2^31 / -1 and a colour step of
  // -32768 / -1 along the long edge, and a span colour step of -32768 / -1 across a row
  // 65,535 pixels wide.
  const Triangle extremes[] = {
      {{{-32768, -32768, 0}, {0, 0, 0}, {0, 32767, -128}}},
      {{{0, 0, 0}, {-32768, 1, 0}, {32767, 1, 128}}},
  };
  std::mt19937 random(72);
  auto guarded = std::make_unique<GuardedFrame>();
  for (int n = 0; n < 20000; ++n) {
    // The extremes take the first rounds. In the first, the column difference 32768 wraps to
    // -32768 and the 65,535 rows wrap to -1, which makes the overflowing quotient.
    Triangle t = n < static_cast<int>(std::size(extremes)) ? extremes[n] : Triangle{};
    if (n >= static_cast<int>(std::size(extremes)))
      for (Corner& corner : t) corner = {AnyInt16(random), AnyInt16(random), AnyInt16(random)};
    Draw(t, guarded->frame);
    // The guards are checked after each triangle, so the message names the one that damaged them.
    ASSERT_TRUE(guarded->GuardsIntact())
        << t[0].x << "," << t[0].y << "," << t[0].c << " " << t[1].x << "," << t[1].y << ","
        << t[1].c << " " << t[2].x << "," << t[2].y << "," << t[2].c;
  }
}

// The fill as plainly as it can be written: every row from the top corner walked with single
// wrapping steps, each pixel's colour from its distance to the span's left end. The real fill
// must paint the same bytes.
void PlainGouraudFill(Triangle t, Frame& frame) {
  // The comparisons are strict, so corners already in row order stay as given, ties included.
  if (t[0].y > t[1].y) std::swap(t[0], t[1]);
  if (t[0].y > t[2].y) std::swap(t[0], t[2]);
  if (t[1].y > t[2].y) std::swap(t[1], t[2]);
  const auto [x1, y1, c1] = t[0];
  const auto [x2, y2, c2] = t[1];
  const auto [x3, y3, c3] = t[2];
  // The test for y3 == y1 also keeps the long edge's division from a zero row count. Triangles
  // left of the frame pass here and are dropped row by row below.
  if (y3 < 0 || y1 > 199 || std::min({x1, x2, x3}) > 319 || y3 == y1) return;
  const auto wrap32 = [](std::int64_t v) { return static_cast<std::int32_t>(v); };
  const auto wrap16 = [](std::int64_t v) { return static_cast<std::int16_t>(v); };
  // The step is in 16.16. The product and quotient need 64 bits: -32768 * 65536 / -1 is 2^31,
  // which wraps to -2^31.
  const auto xStep = [&](int a, int b, int dy) {
    return wrap32(std::int64_t{wrap16(b - a)} * 65536 / wrap16(dy));
  };
  // The step is in 8.8, and the difference wraps before the division: 128 * 256 becomes -32768.
  const auto cStep = [&](int a, int b, int dy) {
    return wrap16(wrap16(wrap16(b - a) * 256) / wrap16(dy));
  };
  struct Edge {
    std::int32_t x, xStep;
    std::int16_t c, cStep;
  };
  Edge longEdge{x1 * 65536, xStep(x1, x3, y3 - y1), wrap16(c1 * 256), cStep(c1, c3, y3 - y1)};
  Edge shortEdge{x1 * 65536, 0, wrap16(c1 * 256), 0};
  if (y2 != y1)
    shortEdge = {x1 * 65536, xStep(x1, x2, y2 - y1), wrap16(c1 * 256), cStep(c1, c2, y2 - y1)};
  // With a flat bottom the lower edge has no rows, so its steps are 0 instead of a division by
  // zero.
  const std::int32_t lowerXStep = y3 != y2 ? xStep(x2, x3, y3 - y2) : 0;
  const std::int16_t lowerCStep = y3 != y2 ? cStep(c2, c3, y3 - y2) : 0;
  // This is the long edge's column at row y2, built from the truncated step so that it matches
  // where the walk arrives.
  const int m = wrap32(x1 * 65536 + std::int64_t{longEdge.xStep} * wrap16(y2 - y1)) >> 16;
  // These are references, so they follow the edges as they step and when the short edge is
  // replaced after row y2.
  const Edge& left = m > x2 ? shortEdge : longEdge;
  const Edge& right = m > x2 ? longEdge : shortEdge;
  // Rows above the frame are walked without painting, so the edges reach row 0 with the same
  // accumulated steps and wraps.
  for (int y = y1; y <= std::min<int>(y3, 199); ++y) {
    // The left end is compared in 16.16, so a row starting at 319.5 is skipped although its whole
    // column is 319.
    if (y >= 0 && right.x >= 0 && left.x <= 319 * 65536) {
      const int xl = left.x >> 16, xr = right.x >> 16, w = xr - xl;
      if (w > 0) {
        // A width of 65,535 wraps to -1 here. It cannot wrap to 0, because w is between 1 and
        // 65,535.
        const std::int16_t step = wrap16(wrap16(right.c - left.c) / wrap16(w));
        // Only the columns are clipped. The colour still counts from xl, so a span starting at -4
        // gives column 0 its fifth colour.
        for (int x = std::max(xl, 0); x <= std::min(xr, 319); ++x)
          frame[y * 320 + x] = static_cast<std::uint8_t>(
              static_cast<std::uint16_t>(left.c + std::int64_t{x - xl} * step) >> 8);
      }
    }
    for (Edge* e : {&longEdge, &shortEdge}) {
      e->x = wrap32(std::int64_t{e->x} + e->xStep);
      e->c = wrap16(e->c + e->cStep);
    }
    // This must follow the stepping above: the new short edge already holds its values for row y2
    // + 1, and stepping it again would put it one row ahead.
    if (y == y2)
      shortEdge = {wrap32(x2 * 65536 + std::int64_t{lowerXStep}), lowerXStep,
                   wrap16(c2 * 256 + lowerCStep), lowerCStep};
  }
}

// Both frames keep every earlier triangle, so the fills also have to agree when painting over old
// pixels. Odd rounds replace the moderate corners with ones from the whole 16-bit range, where the
// wraps happen.
TEST_F(GouraudFillTest, PaintsWhatARowByRowWalkPaints) {
  std::mt19937 random(73);
  auto expected = BlankFrame(), actual = BlankFrame();
  for (int n = 0; n < 3000; ++n) {
    Triangle t = RandomTriangle(random);
    if (n % 2 == 1)
      for (Corner& corner : t) corner = {AnyInt16(random), AnyInt16(random), AnyInt16(random)};
    PlainGouraudFill(t, *expected);
    Draw(t, *actual);
    ASSERT_TRUE(*actual == *expected)
        << t[0].x << "," << t[0].y << "," << t[0].c << " " << t[1].x << "," << t[1].y << ","
        << t[1].c << " " << t[2].x << "," << t[2].y << "," << t[2].c;
  }
}

}  // namespace
