// The GIF and PNG captures decode back to exactly the frames recorded, timed as at 70 Hz.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <variant>

#include "platform/backends.h"
#include "platform/capture/gif_recorder.h"
#include "platform/capture/png_recorder.h"
#include "tests/platform/decode.h"
#include "tests/platform/probe_pattern.h"
#include "tests/platform/processes.h"
#include "tests/support/run.h"

namespace {

using platform::GifHundredths;

// Turns the variant from OpenRecorder into a plain pointer: a refusal, which comes as a string, is
// reported as a test failure and gives null. Callers must check for null before they record.
std::unique_ptr<platform::Recorder> Open(const std::string& path) {
  auto recorder = platform::OpenRecorder(path);
  if (auto* reason = std::get_if<std::string>(&recorder)) {
    ADD_FAILURE() << *reason;
    return nullptr;
  }
  return std::move(std::get<std::unique_ptr<platform::Recorder>>(recorder));
}

// The recorder goes out of scope on return, so callers read a file that is finished. A fatal
// assertion here leaves only this function; the calling test runs on and meets the failure again
// when it reads the file.
void RecordAll(const std::string& path, const std::vector<RawFrame>& frames) {
  auto recorder = Open(path);
  ASSERT_NE(recorder, nullptr);
  for (const RawFrame& frame : frames) EXPECT_EQ(recorder->Record(frame.pixels, frame.palette), "");
}

// Pixels and colours must both match, so two frames with equal pixels under different palettes
// count as different pictures.
bool Shows(const GifFrame& shown, const RawFrame& frame) {
  return shown.pixels == frame.pixels && shown.colours == Widened(frame.palette);
}

// The raw frame on the screen at hundredth t of a run of count frames at 70 Hz.
std::size_t OnScreenAt(std::int64_t t, std::size_t count) {
  // Stops at the last frame that has started by t, and stays on the final one when t is past its
  // start. At t = 10 it gives frame 7, which starts at 7 * 100 / 70 = 10, or frame 4 if count is
  // 5. A count of 0 also gives 0, so the caller must rule out an empty run before indexing.
  std::size_t n = 0;
  while (n + 1 < count && GifHundredths(static_cast<std::int64_t>(n + 1)) <= t) ++n;
  return n;
}

// A GIF is faithful to the frames shown at 70 Hz when each of its frames is the one on the
// screen when it starts; when every raw frame is in it, but those that left the screen before the
// GIF frame showing when they came had lasted the shortest delay; when the last one is in it; and
// when it lasts as long as the run, give or take the shortest delay.
void ExpectFaithful(const GifAnimation& gif, const std::vector<RawFrame>& recorded) {
  ASSERT_FALSE(recorded.empty());
  EXPECT_EQ(gif.width, platform::FrameWidth);
  EXPECT_EQ(gif.height, platform::FrameHeight);
  EXPECT_TRUE(gif.loopsForever);
  ASSERT_FALSE(gif.frames.empty());
  // starts[k] is the sum of the delays before GIF frame k, so it begins at 0; total ends up as the
  // length of the whole animation.
  std::vector<std::int64_t> starts;
  std::int64_t total = 0;
  for (const GifFrame& frame : gif.frames) {
    EXPECT_GE(frame.delay, platform::GifMinimumDelay);
    starts.push_back(total);
    total += frame.delay;
  }
  for (std::size_t k = 0; k < gif.frames.size(); ++k) {
    EXPECT_TRUE(Shows(gif.frames[k], recorded[OnScreenAt(starts[k], recorded.size())]))
        << "GIF frame " << k << " starting at " << starts[k];
  }
  // The last raw frame is left out here because it may be shown later than its own time; it is
  // checked by itself after the loop.
  for (std::size_t m = 0; m + 1 < recorded.size(); ++m) {
    const std::int64_t from = GifHundredths(static_cast<std::int64_t>(m));
    const std::int64_t to = GifHundredths(static_cast<std::int64_t>(m + 1));
    // Finds the GIF frame showing when raw frame m arrives. One exists for any m, since the first
    // starts at 0.
    std::size_t k = 0;
    while (k + 1 < gif.frames.size() && starts[k + 1] <= from) ++k;
    bool shown = Shows(gif.frames[k], recorded[m]);
    // The raw frame may also appear in a GIF frame that starts while it is on the screen, from its
    // own start up to but not including the next one's.
    for (std::size_t j = k + 1; j < gif.frames.size() && starts[j] < to; ++j)
      shown = shown || Shows(gif.frames[j], recorded[m]);
    // With a GIF frame starting at 10 and a shortest delay of 2, a raw frame gone by 12 may be
    // absent, but one that stays until 13 must be shown.
    EXPECT_TRUE(shown || to <= starts[k] + platform::GifMinimumDelay)
        << "raw frame " << m << " at " << from << " is missing";
  }
  EXPECT_TRUE(Shows(gif.frames.back(), recorded.back()));
  // Frame n starts at GifHundredths(n), so the count of frames gives the moment the last one ends:
  // 700 frames end at 1000.
  const std::int64_t run = GifHundredths(static_cast<std::int64_t>(recorded.size()));
  EXPECT_GE(total, run);
  EXPECT_LE(total, run + platform::GifMinimumDelay);
}

RawFrame Probe(int shift, int paletteTwist = 0) {
  RawFrame frame{ProbePalette(), ProbeFrame(shift)};
  // Changes one byte of the second palette entry and no pixel. A twist of 0 leaves the palette as
  // it was, and different twists give different palettes.
  frame.palette[3] = static_cast<std::uint8_t>(frame.palette[3] ^ paletteTwist);
  return frame;
}

class CaptureTest : public ::testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove_all(directory_); }
  std::string Path(const std::string& name) const { return directory_ + "/" + name; }
  std::string directory_ = TempDirectory();
};

TEST_F(CaptureTest, GifShowsEveryRunOfFramesAtItsTime) {
  struct Case {
    const char* what;
    std::vector<RawFrame> frames;
  };
  std::vector<Case> cases;
  std::vector<RawFrame> moving, runs, palettes;
  for (int n = 0; n < 140; ++n) moving.push_back(Probe(n));
  // Shifts 0 to 18 last five frames each and shift 19 only two, so the run ends in the middle of a
  // group.
  for (int n = 0; n < 97; ++n) runs.push_back(Probe(n / 5));
  // Ten palettes of three frames each over the same pixels: a recorder that compared pixels alone
  // would merge them all.
  for (int n = 0; n < 30; ++n) palettes.push_back(Probe(0, n / 3));
  cases.push_back({"a new frame every time", moving});
  cases.push_back({"runs of five equal frames", runs});
  cases.push_back({"only the palette changes", palettes});
  cases.push_back({"one frame", {Probe(3)}});
  cases.push_back({"a last frame too soon for a delay of its own", {Probe(0), Probe(1)}});
  cases.push_back(
      {"a last frame too soon, after a run", {Probe(0), Probe(0), Probe(0), Probe(1), Probe(2)}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case writes over the file of the case before.
    RecordAll(Path("run.gif"), c.frames);
    auto gif = ReadGif(Path("run.gif"));
    ASSERT_TRUE(gif.has_value());
    ExpectFaithful(*gif, c.frames);
  }
}

TEST_F(CaptureTest, GifMergesEqualFramesAndMovesAtMostFiftyTimesASecond) {
  std::vector<RawFrame> frames;
  // Ten pictures of seven frames, each lasting exactly 10 hundredths, so every change falls on a
  // whole hundredth.
  for (int n = 0; n < 70; ++n) frames.push_back(Probe(n / 7));
  RecordAll(Path("still.gif"), frames);
  auto gif = ReadGif(Path("still.gif"));
  ASSERT_TRUE(gif.has_value());
  EXPECT_EQ(gif->frames.size(), 10u);
  frames.clear();
  // 700 frames last 1000 hundredths, which is room for 500 delays of 2.
  for (int n = 0; n < 700; ++n) frames.push_back(Probe(n));
  RecordAll(Path("moving.gif"), frames);
  gif = ReadGif(Path("moving.gif"));
  ASSERT_TRUE(gif.has_value());
  // Fifty a second, and the last frame at the end, where it came too soon for a place of its own.
  EXPECT_EQ(gif->frames.size(), 501u);
}

TEST_F(CaptureTest, GifIsCompleteAfterEveryFrame) {
  auto recorder = Open(Path("open.gif"));
  ASSERT_NE(recorder, nullptr);
  std::vector<RawFrame> frames;
  for (int n = 0; n < 12; ++n) {
    // Six different pictures, then a seventh held for six frames, so the file is read back both
    // after new pictures and while one is being prolonged.
    frames.push_back(Probe(n < 6 ? n : 6));
    EXPECT_EQ(recorder->Record(frames.back().pixels, frames.back().palette), "");
    auto gif = ReadGif(Path("open.gif"));
    ASSERT_TRUE(gif.has_value()) << "after frame " << n;
    // Still open, the file lacks only a final frame that came too soon.
    std::int64_t total = 0;
    for (const GifFrame& frame : gif->frames) total += frame.delay;
    EXPECT_GE(total, GifHundredths(n + 1));
    EXPECT_LE(total, GifHundredths(n + 1) + 1);
  }
  // Closing the recorder comes before the full check, which demands the last frame and would be
  // too strict for a file still open.
  recorder.reset();
  auto gif = ReadGif(Path("open.gif"));
  ASSERT_TRUE(gif.has_value());
  ExpectFaithful(*gif, frames);
}

TEST_F(CaptureTest, GifSplitsAStillLongerThanADelayCanHold) {
  // 45,000 frames at 70 Hz are 643 seconds; a GIF delay holds at most 655.35.
  const RawFrame still = Probe(0);
  {
    // The inner scope closes the recorder before the file is read. The assertion in the loop ends
    // the test at the first failed frame instead of reporting thousands.
    auto recorder = Open(Path("long.gif"));
    ASSERT_NE(recorder, nullptr);
    for (int n = 0; n < 45000; ++n) ASSERT_EQ(recorder->Record(still.pixels, still.palette), "");
  }
  auto gif = ReadGif(Path("long.gif"));
  ASSERT_TRUE(gif.has_value());
  ASSERT_EQ(gif->frames.size(), 2u);
  EXPECT_TRUE(Shows(gif->frames[0], still) && Shows(gif->frames[1], still));
  // The split may lose no time: the two delays must add up exactly, without the leeway
  // ExpectFaithful gives.
  EXPECT_EQ(gif->frames[0].delay + gif->frames[1].delay, GifHundredths(45000));
}

TEST_F(CaptureTest, PngNamePatternsAreCheckedStrictly) {
  struct Good {
    const char* pattern;
    const char* third;
  };
  // A width pads with spaces, or with zeros after a leading 0; a 0 without a width pads nothing.
  // The number may also stand in a directory's name.
  for (const Good& good :
       {Good{"f%d.png", "f3.png"}, Good{"frames/f%04d.png", "frames/f0003.png"},
        Good{"%3d.png", "  3.png"}, Good{"a%0d.png", "a3.png"}, Good{"x/%d/y.png", "x/3/y.png"}}) {
    auto pattern = platform::ParseFrameNamePattern(good.pattern);
    ASSERT_TRUE(std::holds_alternative<platform::FrameNamePattern>(pattern)) << good.pattern;
    EXPECT_EQ(platform::FrameName(std::get<platform::FrameNamePattern>(pattern), 3), good.third);
  }
  // Exactly one %d is accepted, with at most a 0 and a width. Other flags, precision, length
  // modifiers and even an escaped percent sign are refused.
  for (const char* bad : {"f.png", "f%d%d.png", "f%s.png", "f%x.png", "f%-4d.png", "f%+d.png",
                          "f% d.png", "f%.2d.png", "f%%%d.png", "f%4.png", "f%d%.png", "%n.png",
                          "f%ld.png", "f%00d.png", "f%21d.png", "f%*d.png", "f%1$d.png", "%"}) {
    EXPECT_TRUE(std::holds_alternative<std::string>(platform::ParseFrameNamePattern(bad))) << bad;
  }
  // The width is a minimum: a number with more digits is written in full, so later frames keep
  // names of their own.
  EXPECT_EQ(platform::FrameName(
                std::get<platform::FrameNamePattern>(platform::ParseFrameNamePattern("f%03d.png")),
                12345),
            "f12345.png");
}

TEST_F(CaptureTest, PngHoldsEachFrameInIndexedColour) {
  // The first two frames are equal on purpose: unlike the GIF, the PNG capture merges nothing and
  // writes a file for each frame, numbered from 1.
  const std::vector<RawFrame> frames = {Probe(0), Probe(0), Probe(17, 5), Probe(200)};
  RecordAll(Path("f%03d.png"), frames);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    auto png = ReadPng(Path("f00" + std::to_string(i + 1) + ".png"));
    ASSERT_TRUE(png.has_value()) << i;
    EXPECT_TRUE(png->indexed);
    EXPECT_EQ(png->paletteSize, platform::PaletteEntries);
    EXPECT_EQ(png->pixels, frames[i].pixels) << i;
    EXPECT_EQ(png->colours, Widened(frames[i].palette)) << i;
  }
  EXPECT_FALSE(std::filesystem::exists(Path("f005.png")));
}

TEST_F(CaptureTest, CapturesThatCannotBeWrittenAreRefused) {
  for (const std::string& path : {Path("missing/run.gif"), Path("missing/f%d.png"),
                                  Path("missing/run.raw"), Path("run.bmp"), Path("f.png")}) {
    auto recorder = platform::OpenRecorder(path);
    ASSERT_TRUE(std::holds_alternative<std::string>(recorder)) << path;
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix and leaves the wording of the reason open.
    EXPECT_EQ(std::get<std::string>(recorder).rfind("FACETOR_CAPTURE=" + path + ": ", 0), 0u);
  }
}

// The demo, as a user runs it with a capture: the GIF and PNG captures of a run hold what the
// raw capture of the same frames holds.
TEST_F(CaptureTest, DemoCapturesAgreeWithTheRawCapture) {
  // The objects go into the directory that the demo is then started in.
  WriteDemoObjects(directory_);
  auto run = [&](const std::string& capture) {
    RunResult result = RunProgram({.program = "facetor_demo",
                                   .environment = {"FACETOR_DISPLAY=headless", "FACETOR_FRAMES=90",
                                                   "FACETOR_CAPTURE=" + capture},
                                   .directory = directory_});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "code: QUIRN\npixelkin rulezzz!!\n");
  };
  // Three separate runs are compared with each other, so the test also relies on the demo drawing
  // the same 90 frames each time.
  run(Path("run.raw"));
  run(Path("run.gif"));
  // The directory must exist first, since a capture into a missing one is refused.
  std::filesystem::create_directory(Path("frames"));
  run(Path("frames/f%04d.png"));
  const std::vector<RawFrame> raw = ReadRaw(Path("run.raw"));
  ASSERT_EQ(raw.size(), 90u);
  auto gif = ReadGif(Path("run.gif"));
  ASSERT_TRUE(gif.has_value());
  ExpectFaithful(*gif, raw);
  for (std::size_t i = 0; i < raw.size(); ++i) {
    std::string name = std::to_string(i + 1);
    // Pads to four digits as %04d does: 7 becomes 0007. With 90 frames the number has at most two
    // digits, so the subtraction cannot wrap.
    name = "frames/f" + std::string(4 - name.size(), '0') + name + ".png";
    auto png = ReadPng(Path(name));
    ASSERT_TRUE(png.has_value()) << name;
    EXPECT_TRUE(png->pixels == raw[i].pixels && png->colours == Widened(raw[i].palette)) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(Path("frames/f0091.png")));
}

}  // namespace
