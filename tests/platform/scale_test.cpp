// The window's own scaling: where the picture goes, and how frame rows become screen rows.
#include <gtest/gtest.h>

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

}  // namespace
