// The gallery in data/ fits the viewers' frame: over a whole turn, in facetor and facetor_flat,
// no object lights a pixel of the frame's outer rows and columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "facts/facts.h"
#include "tests/support/frames.h"
#include "tests/support/run.h"

namespace {

struct Shown {
  std::string program;
  std::string file;  // in data/
};

// How a case is named in a failure.
[[maybe_unused]] void PrintTo(const Shown& shown, std::ostream* out) {
  *out << shown.program << " " << shown.file;
}

// Every object of data/ but the demo's two, in each viewer.
std::vector<Shown> GalleryRuns() {
  std::vector<std::string> files;
  // The folder is listed when the tests are registered, so an .xyz file added to data/ is tested
  // in both viewers without a change here.
  for (const auto& entry : std::filesystem::directory_iterator(FACETOR_DATA_DIR)) {
    const std::string name = entry.path().filename().string();
    const bool demo = std::any_of(std::begin(DemoObjects), std::end(DemoObjects),
                                  [&](const ShownObject& shown) { return name == shown.file; });
    if (entry.path().extension() == ".xyz" && !demo) files.push_back(name);
  }
  // A directory is listed in no fixed order; sorting keeps the order of the tests the same from
  // run to run.
  std::sort(files.begin(), files.end());
  std::vector<Shown> runs;
  for (const char* program : {"facetor", "facetor_flat"})
    for (const std::string& file : files) runs.push_back({program, file});
  return runs;
}

// Whether a lit pixel stands in the frame's first or last row or column.
bool TouchesBorder(const platform::FrameBytes& pixels) {
  using platform::FrameHeight, platform::FrameWidth;
  // The frame is stored row by row, one byte a pixel, and 0 counts as unlit.
  auto lit = [&](int x, int y) { return pixels[y * FrameWidth + x] != 0; };
  for (int x = 0; x < FrameWidth; ++x)
    if (lit(x, 0) || lit(x, FrameHeight - 1)) return true;
  for (int y = 0; y < FrameHeight; ++y)
    if (lit(0, y) || lit(FrameWidth - 1, y)) return true;
  return false;
}

class GalleryTest : public testing::TestWithParam<Shown> {};

// Runs the viewer headless inside data/ for one turn, has it write its frames to a capture file,
// and looks at the border of each frame read back.
TEST_P(GalleryTest, FitsTheFrameInEveryFrameOfATurn) {
  const Shown& shown = GetParam();
  const std::string capture = TempDirectory() + "/turn.raw";
  const RunResult result =
      RunProgram({.program = shown.program,
                  .arguments = {shown.file},
                  .environment = {"FACETOR_DISPLAY=headless",
                                  "FACETOR_FRAMES=" + std::to_string(FramesPerTurn),
                                  "FACETOR_CAPTURE=" + capture},
                  .directory = FACETOR_DATA_DIR});
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  const std::vector<PaletteFrame> frames = ReadRaw(capture);
  // Removed before the next assertion, which would leave the test at once and the capture behind.
  std::filesystem::remove(capture);
  // A short capture would otherwise pass with part of the turn unseen.
  ASSERT_EQ(frames.size(), static_cast<std::size_t>(FramesPerTurn));
  std::vector<int> touching;
  // Frames are reported counted from 1: index 0 is frame 1.
  for (std::size_t i = 0; i < frames.size(); ++i)
    if (TouchesBorder(frames[i].pixels)) touching.push_back(static_cast<int>(i) + 1);
  // The message is put together only when the expectation fails, so front() is not reached with an
  // empty list.
  EXPECT_TRUE(touching.empty()) << shown.file << " touches the border in " << touching.size()
                                << " of " << FramesPerTurn << " frames, the first frame "
                                << touching.front();
}

INSTANTIATE_TEST_SUITE_P(Gallery, GalleryTest, testing::ValuesIn(GalleryRuns()),
                         [](const testing::TestParamInfo<Shown>& info) {
                           // GoogleTest takes only letters, digits and underscores in these names:
                           // facetor_flat with torus.xyz becomes facetor_flat_torus_xyz. The
                           // program goes in front because each file is run in both viewers and
                           // names must differ.
                           std::string name = info.param.program + "_" + info.param.file;
                           std::replace_if(
                               name.begin(), name.end(),
                               [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                               '_');
                           return name;
                         });

}  // namespace
