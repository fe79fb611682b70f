// The retrace clock of the window and terminal, and where their 4:3 picture goes.
#include <gtest/gtest.h>

#include "platform/fit.h"
#include "platform/pacer.h"

namespace {

using platform::RetracePacer;
using std::chrono::nanoseconds;
using std::chrono::seconds;

TEST(RetraceTest, TicksSeventyTimesASecondWithoutDrift) {
  const RetracePacer::Clock::time_point start{seconds(1000)};
  const RetracePacer pacer(start);
  EXPECT_EQ(pacer.NextTick(start - seconds(1)), start);
  EXPECT_EQ(pacer.NextTick(start), start + nanoseconds(14'285'714));
  // A wait that begins on a tick lasts until the next one, as one begun during a retrace does.
  EXPECT_EQ(pacer.NextTick(start + nanoseconds(14'285'714)), start + nanoseconds(28'571'428));
  EXPECT_EQ(pacer.NextTick(start + nanoseconds(14'285'713)), start + nanoseconds(14'285'714));
  // Every 70th tick is a whole second, however long the run.
  EXPECT_EQ(pacer.NextTick(start + seconds(1) - nanoseconds(1)), start + seconds(1));
  EXPECT_EQ(pacer.NextTick(start + seconds(86'400) - nanoseconds(1)), start + seconds(86'400));
  EXPECT_EQ(pacer.NextTick(start + seconds(86'400)),
            start + seconds(86'400) + nanoseconds(14'285'714));
}

TEST(RetraceTest, PictureIsTheLargestCentred4To3) {
  struct Case {
    int width, height;
    double unitAspect;
    platform::PictureRect expected;
    platform::Aspect aspect = platform::Aspect::Monitor;
  };
  const Case cases[] = {
      {960, 720, 1.0, {0, 0, 960, 720}},     // the window as it opens
      {1200, 500, 1.0, {266, 0, 667, 500}},  // bars left and right
      {640, 800, 1.0, {0, 160, 640, 480}},   // bars above and below
      {100, 40, 0.5, {0, 1, 100, 38}},       // a terminal of cells twice as tall as wide
      {60, 40, 0.5, {0, 8, 60, 23}},         // a narrow one
      {200, 40, 0.5, {46, 0, 107, 40}},      // a wide one
      {80, 24, 0.4, {0, 0, 80, 24}},         // slimmer cells: 80 columns are 24 rows at 4:3
      {1, 1, 0.5, {0, 0, 1, 1}},             // never empty
      {0, 0, 1.0, {0, 0, 1, 1}},
      // Square pixels: the frame's own 16:10.
      {100, 40, 0.5, {0, 4, 100, 31}, platform::Aspect::Square},
      {960, 720, 1.0, {0, 60, 960, 600}, platform::Aspect::Square},
  };
  for (const Case& c : cases) {
    const platform::PictureRect fit =
        platform::FitPicture(c.width, c.height, c.unitAspect, c.aspect);
    EXPECT_EQ(fit.x, c.expected.x) << c.width << "x" << c.height;
    EXPECT_EQ(fit.y, c.expected.y) << c.width << "x" << c.height;
    EXPECT_EQ(fit.width, c.expected.width) << c.width << "x" << c.height;
    EXPECT_EQ(fit.height, c.expected.height) << c.width << "x" << c.height;
  }
}

}  // namespace
