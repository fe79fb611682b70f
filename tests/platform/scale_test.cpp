// The window's own scaling: where the picture goes, and how frame rows become screen rows.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/window/scale.h"

namespace {

using platform::Aspect;
using platform::FrameHeight;
using platform::FrameWidth;
using platform::PictureRect;
using platform::Scaling;

TEST(ScaleTest, PictureGoesInTheWindowAtItsAspect) {
  struct Case {
    int width, height;
    Aspect aspect;
    PictureRect expected;
  };
  const Case cases[] = {
      {960, 720, Aspect::Monitor, {0, 0, 960, 720}},
      {1280, 1024, Aspect::Monitor, {0, 32, 1280, 960}},
      {960, 600, Aspect::Square, {0, 0, 960, 600}},
      {1280, 1024, Aspect::Square, {0, 112, 1280, 800}},  // 4x, not a 1280x1024 stretch
      {1000, 700, Aspect::Square, {20, 50, 960, 600}},
      {300, 200, Aspect::Square, {0, 6, 300, 188}},  // smaller than the frame: 16:10 still
  };
  for (const Case& c : cases) {
    const PictureRect place = platform::PlaceWindowPicture(c.width, c.height, c.aspect);
    EXPECT_EQ(place.x, c.expected.x) << c.width << "x" << c.height;
    EXPECT_EQ(place.y, c.expected.y) << c.width << "x" << c.height;
    EXPECT_EQ(place.width, c.expected.width) << c.width << "x" << c.height;
    EXPECT_EQ(place.height, c.expected.height) << c.width << "x" << c.height;
  }
}

// How many screen rows of a picture painted from frame rows in turns of two colours show each
// frame row's own colour, and how many are mixed between two rows.
struct Rows {
  std::vector<int> pure;  // for each frame row
  int mixed = 0;
  int mixedInARow = 0;  // the most mixed screen rows one after the other
  bool columnsMixed = false;
};

Rows PaintRows(int width, int height, Scaling scaling) {
  platform::FrameBytes frame{};
  for (int y = 0; y < FrameHeight; ++y) {
    for (int x = 0; x < FrameWidth; ++x) frame[y * FrameWidth + x] = 1 + y % 2;
  }
  platform::PixelColours colours{};
  colours[1] = 0x00FFFFFFu;
  colours[2] = 0x00FF0000u;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  platform::FrameScaler scaler;
  scaler.Paint(frame, colours, 0, {0, 0, width, height}, scaling,
               {pixels.data(), width, width, height});
  Rows rows;
  rows.pure.assign(FrameHeight, 0);
  int run = 0;
  int frameRow = 0;
  for (int y = 0; y < height; ++y) {
    const std::uint32_t pixel = pixels[static_cast<std::size_t>(y) * width];
    for (int x = 1; x < width; ++x) rows.columnsMixed |= pixels[y * width + x] != pixel;
    const bool mixed = pixel != colours[1] && pixel != colours[2];
    run = mixed ? run + 1 : 0;
    rows.mixedInARow = std::max(rows.mixedInARow, run);
    if (mixed) {
      ++rows.mixed;
      continue;
    }
    // Each pure screen row belongs to the first frame row of its colour from the last one on.
    if (pixel != colours[1 + frameRow % 2]) ++frameRow;
    if (frameRow < FrameHeight) ++rows.pure[frameRow];
  }
  return rows;
}

TEST(ScaleTest, SharpRowsAreEvenAndCrispNearestRowsUneven) {
  // Sharp at 960x720: 3 rows each, stretched by 1.2: two or three pure rows each, and no more
  // than two mixed ones where two rows meet (plain smooth scaling would mix nearly every row).
  const Rows sharp = PaintRows(960, 720, Scaling::Sharp);
  EXPECT_FALSE(sharp.columnsMixed);
  EXPECT_LE(sharp.mixedInARow, 2);
  EXPECT_GT(sharp.mixed, 0);
  for (int y = 0; y < FrameHeight; ++y) {
    EXPECT_GE(sharp.pure[y], 2) << "row " << y;
    EXPECT_LE(sharp.pure[y], 3) << "row " << y;
  }
  // Nearest: no mixing, and rows of 3 and 4 screen rows.
  const Rows nearest = PaintRows(960, 720, Scaling::Nearest);
  EXPECT_EQ(nearest.mixed, 0);
  int threes = 0, fours = 0;
  for (int count : nearest.pure) {
    threes += count == 3;
    fours += count == 4;
  }
  EXPECT_EQ(threes + fours, FrameHeight);
  EXPECT_GT(fours, 0);
  // A whole multiple is the same either way: 3 screen rows each, nothing mixed.
  for (Scaling scaling : {Scaling::Sharp, Scaling::Nearest}) {
    const Rows whole = PaintRows(960, 600, scaling);
    EXPECT_EQ(whole.mixed, 0);
    EXPECT_EQ(whole.pure, std::vector<int>(FrameHeight, 3));
  }
}

// A picture painted by the scaler into a block of its own, with the rectangles each Paint gave.
class PaintedBlock {
 public:
  PaintedBlock(int width, int height, Aspect aspect, Scaling scaling)
      : place_(platform::PlaceWindowPicture(width, height, aspect)),
        scaling_(scaling),
        pixels_(static_cast<std::size_t>(width) * height, 0xDEADBEEFu),
        block_{pixels_.data(), width, width, height} {
    for (int i = 0; i < platform::PaletteEntries; ++i)
      colours_[i] = static_cast<std::uint32_t>(i) * 0x010203u + 0x00402000u;
  }

  const std::vector<PictureRect>& Paint(const platform::FrameBytes& frame) {
    return scaler_.Paint(frame, colours_, 0, place_, scaling_, block_);
  }

  const std::vector<std::uint32_t>& Pixels() const { return pixels_; }
  int Width() const { return block_.width; }

 private:
  PictureRect place_;
  Scaling scaling_;
  platform::PixelColours colours_{};
  std::vector<std::uint32_t> pixels_;
  platform::PixelBlock block_;
  platform::FrameScaler scaler_;
};

struct BlockCase {
  int width, height;
  Aspect aspect;
  Scaling scaling;
};

// Window sizes and settings: whole multiples, stretches between them, letterboxes both ways, and
// pictures smaller than the frame, where frame pixels are skipped.
const BlockCase blockCases[] = {
    {960, 720, Aspect::Monitor, Scaling::Sharp},  {960, 720, Aspect::Monitor, Scaling::Nearest},
    {960, 600, Aspect::Square, Scaling::Sharp},   {1280, 1024, Aspect::Monitor, Scaling::Sharp},
    {1200, 500, Aspect::Monitor, Scaling::Sharp}, {500, 900, Aspect::Monitor, Scaling::Nearest},
    {1000, 700, Aspect::Square, Scaling::Sharp},  {200, 150, Aspect::Monitor, Scaling::Sharp},
    {130, 90, Aspect::Monitor, Scaling::Nearest},
};

// Whether every pixel of the block outside the rectangles is as it was.
bool ChangedOnlyIn(const std::vector<std::uint32_t>& before,
                   const std::vector<std::uint32_t>& after, int width,
                   const std::vector<PictureRect>& rects) {
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (before[i] == after[i]) continue;
    const int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
    bool inside = false;
    for (const PictureRect& r : rects)
      inside |= x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
    if (!inside) return false;
  }
  return true;
}

// Painting only what changed ends in exactly the picture a whole painting gives, changes nothing
// outside the rectangles it gives, and gives none for a frame like the one before.
TEST(ScaleTest, PaintingTheChangesEqualsPaintingTheWhole) {
  std::mt19937 random(7);
  for (const BlockCase& c : blockCases) {
    PaintedBlock changes(c.width, c.height, c.aspect, c.scaling);
    platform::FrameBytes frame{};
    EXPECT_EQ(changes.Paint(frame).size(), 1u);
    for (int step = 0; step < 12; ++step) {
      // A few spots and a whole band change, as a spinning object changes a frame.
      for (int spot = 0; spot < 3; ++spot) {
        const int y = static_cast<int>(random() % FrameHeight);
        const int x = static_cast<int>(random() % FrameWidth);
        const int length = 1 + static_cast<int>(random() % (FrameWidth - x));
        for (int i = 0; i < length; ++i) frame[y * FrameWidth + x + i] = random() % 256;
      }
      const int band = static_cast<int>(random() % (FrameHeight - 20));
      for (int y = band; y < band + 20; ++y) frame[y * FrameWidth + step * 7] ^= 0x55;
      const std::vector<std::uint32_t> before = changes.Pixels();
      const std::vector<PictureRect> rects = changes.Paint(frame);
      EXPECT_TRUE(ChangedOnlyIn(before, changes.Pixels(), c.width, rects))
          << c.width << "x" << c.height << " step " << step;
      PaintedBlock whole(c.width, c.height, c.aspect, c.scaling);
      whole.Paint(frame);
      ASSERT_TRUE(whole.Pixels() == changes.Pixels())
          << c.width << "x" << c.height << " step " << step;
      EXPECT_TRUE(changes.Paint(frame).empty());
    }
  }
}

// A frame that changes one row presents that row's screen rows only: one rectangle, from the
// first screen row that reads the frame row to the last, as wide as the change reaches.
TEST(ScaleTest, OneChangedRowPresentsItsScreenRowsOnly) {
  struct Case {
    int width, height;
    Scaling scaling;
    int row, left, right;  // the frame pixels changed
    PictureRect expected;
  };
  const Case cases[] = {
      // Square pixels, three screen pixels to each frame pixel: the change's block alone.
      {960, 600, Scaling::Sharp, 10, 5, 9, {15, 30, 15, 3}},
      // 200 rows stretched to 720: nearest scaling shows row 100 on four screen rows, sharp
      // scaling also on the mixed row on each side.
      {960, 720, Scaling::Nearest, 100, 0, 319, {0, 360, 960, 4}},
      {960, 720, Scaling::Sharp, 100, 0, 319, {0, 359, 960, 5}},
      {960, 720, Scaling::Sharp, 0, 319, 319, {957, 0, 3, 4}},
  };
  for (const Case& c : cases) {
    PaintedBlock block(c.width, c.height,
                       c.width * 10 == c.height * 16 ? Aspect::Square : Aspect::Monitor, c.scaling);
    platform::FrameBytes frame{};
    block.Paint(frame);
    for (int x = c.left; x <= c.right; ++x) frame[c.row * FrameWidth + x] = 9;
    const std::vector<PictureRect> rects = block.Paint(frame);
    ASSERT_EQ(rects.size(), 1u) << "row " << c.row;
    EXPECT_EQ(rects[0], c.expected) << "row " << c.row << ": " << rects[0].x << "," << rects[0].y
                                    << " " << rects[0].width << "x" << rects[0].height;
  }
}

}  // namespace
