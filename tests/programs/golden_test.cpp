// Reference frames: each program on a few objects, at a few frames, compared byte for byte with
// the frames kept in tests/golden/. FACETOR_REGENERATE_GOLDEN=1 writes them anew instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "facts/facts.h"
#include "tests/support/files.h"
#include "tests/support/frames.h"
#include "tests/support/png_file.h"
#include "tests/support/run.h"

namespace {

// One program run and the frames of it to compare. One run serves all the frames listed, so a late
// frame costs a longer run, not a second one.
struct GoldenCase {
  const char* program;
  const char* object;  // in data/; the demo runs in data/ with its two files
  // Counted from 1 and in rising order, since Capture runs the program only as far as the last
  // one.
  std::vector<int> frames;
};

const GoldenCase Cases[] = {
    {"facetor", "cube", {1, 45, 200}},
    {"facetor", "torus", {1, 90, 360}},
    {"facetor", "knot", {123}},
    {"facetor_flat", "thing", {1, 77}},
    {"facetor_flat", "sphere", {300}},
    {"facetor_flat", "knot", {123}},
    {"facetor_demo", "demo", {1, 120, 360}},
};

// Pads the number to four digits: facetor, cube and 45 give facetor-cube-0045.png.
std::string GoldenName(const GoldenCase& c, int frame) {
  char number[8];
  std::snprintf(number, sizeof number, "%04d", frame);
  return std::string(c.program) + "-" + c.object + "-" + number + ".png";
}

// The frames of one run, from its raw capture.
std::vector<PaletteFrame> Capture(const GoldenCase& c) {
  const int last = c.frames.back();
  std::string path = TempDirectory() + "/frames.raw";
  RunRequest request{
      .program = c.program,
      .environment = {"FACETOR_DISPLAY=headless", "FACETOR_FRAMES=" + std::to_string(last),
                      "FACETOR_CAPTURE=" + path},
      .directory = FACETOR_DATA_DIR};
  // The demo gets no argument, as it finds its files by name in the directory it runs in.
  if (std::string(c.object) != "demo") request.arguments = {std::string(c.object) + ".xyz"};
  RunResult result = RunProgram(request);
  // A failure here does not end the test, as the function still has to return a value; the
  // caller's check of the frame count does that.
  EXPECT_EQ(result.exitCode, 0) << c.program << " " << c.object << ": " << result.out;
  return ReadRaw(path);
}

}  // namespace

TEST(GoldenTest, EveryFrameEqualsItsReference) {
  // Only the variable's presence counts, so even an empty value turns regeneration on.
  const bool regenerate = std::getenv("FACETOR_REGENERATE_GOLDEN") != nullptr;
  const std::string golden = std::string(FACETOR_SOURCE_DIR) + "/tests/golden/";
  for (const GoldenCase& c : Cases) {
    std::vector<PaletteFrame> frames = Capture(c);
    // Must hold before any frame is picked by number: with frames 1, 45 and 200 the capture needs
    // exactly 200, or the index below could run past the end.
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(c.frames.back())) << c.program;
    for (int number : c.frames) {
      const std::string name = GoldenName(c, number);
      const PaletteFrame& actual = frames[number - 1];
      if (regenerate) {
        ASSERT_TRUE(WriteFramePng(golden + name, actual)) << name;
        continue;
      }
      std::optional<PaletteFrame> expected = ReadFramePng(golden + name);
      ASSERT_TRUE(expected.has_value()) << "missing reference frame " << name;
      // Compares the palette as well as the pixels, so a frame can fail with no pixel differing;
      // the message then gives 0 pixels, the first at -1, -1, and names the palette.
      if (*expected == actual) continue;
      int differing = 0, firstX = -1, firstY = -1;
      for (int i = 0; i < platform::FrameSize; ++i) {
        if (expected->pixels[i] == actual.pixels[i]) continue;
        // Only the first difference sets the position. Pixels lie row by row: index FrameWidth + 5
        // is x 5, y 1.
        if (differing++ == 0) firstX = i % platform::FrameWidth, firstY = i / platform::FrameWidth;
      }
      // Kept in the build folder, where it outlives the test.
      const std::string saved = std::string(FACETOR_BIN_DIR) + "/../golden-actual-" + name;
      WriteFramePng(saved, actual);
      // Records the failure without ending the test, so the remaining frames are still compared
      // and saved.
      ADD_FAILURE() << "regression in " << name << ": " << differing
                    << " pixels differ (the first at " << firstX << ", " << firstY << ")"
                    << (expected->palette == actual.palette ? "" : ", and the palette")
                    << "; this run's frame is " << saved
                    << "; if the change is intended, run with FACETOR_REGENERATE_GOLDEN=1";
    }
  }
}
