// The terminal screen attacked from outside, on a pseudo-terminal of the test's own: a size no
// terminal has, output paused with Ctrl-S, signals at the worst moment. Every way out gives the
// terminal back: its settings, the main screen and the cursor.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "facts/facts.h"
#include "tests/platform/processes.h"
#include "tests/platform/pty.h"
#include "tests/support/build_kind.h"
#include "tests/support/frames.h"
#include "tests/support/run.h"

namespace {

using std::chrono::seconds;

const std::string Torus = FACETOR_DATA_DIR "/torus.xyz";
const std::string Credits = "code: QUIRN\r\npixelkin rulezzz!!\r\n";

// The size of a file, 0 while it is missing.
std::uintmax_t SizeOf(const std::string& path) {
  std::error_code missing;
  const std::uintmax_t size = std::filesystem::file_size(path, missing);
  return missing ? 0 : size;
}

// Waits until the program has stopped writing: output paused, or nothing more to draw.
bool WaitUntilQuiet(const PtyProgram& program) {
  std::size_t last = program.Output().size();
  int quiet = 0;
  return WaitUntil([&] {
    const std::size_t now = program.Output().size();
    quiet = now == last ? quiet + 1 : 0;
    last = now;
    return quiet >= 6;
  });
}

// 65535x65535 cells, as any pty owner or SSH client may set: the picture is no larger than a
// frame fills, centred, and the memory stays what a small terminal takes.
TEST(TerminalFaultTest, AHugeTerminalGetsAPictureNoLargerThanTheFrameFills) {
  struct Case {
    const char* drawing;
    std::string placed;  // the text that puts the first picture at its place
  };
  const Case cases[] = {
      // 320 columns of cells twice as tall as wide make a picture 120 rows tall, whose top left
      // cell is the middle of the terminal less half of it.
      {"blocks", "\x1b[32708;32608H"},
      {"chafa", "\x1b[32708;32608H"},
      // Cells of 8x16 pixels, as the terminal tells none: frame pixels of 5x6 make 1600x1200,
      // centred on whole cells above the last row.
      {"sixel", "\x1b[32730;32668H\x1bP0;1;0q\"1;1;1600;"},
      // Centred to the pixel: 4 pixels into its cell.
      {"kitty", "\x1b[32731;32668H\x1b_Ga=T,f=100,q=2,C=1,i=4242,p=1,X=4,Y=0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drawing);
    PtyProgram program({.argv = {ProgramPath("facetor"), Torus},
                        .environment = {"FACETOR_DISPLAY=terminal", "TERM=xterm-256color",
                                        std::string("FACETOR_TERMINAL=") + c.drawing},
                        .columns = 65535,
                        .rows = 65535,
                        // The sanitizers reserve terabytes of address space for their shadow.
                        .addressSpace = Sanitized ? RLIM_INFINITY : rlim_t{1} << 30});
    // A picture is drawn, however slowly, before the key that ends the run.
    EXPECT_TRUE(WaitUntil([&] { return program.Output().find(c.placed) != std::string::npos; },
                          seconds(60)));
    program.Type("q");
    ASSERT_EQ(program.Wait(seconds(60)), 0);
    const std::string output = program.Output();
    EXPECT_TRUE(output.ends_with(Credits)) << output.substr(output.size() - 200);
    EXPECT_TRUE(ScreenGivenBack(output));
    EXPECT_TRUE(program.SettingsGivenBack());
    EXPECT_LT(program.PeakKilobytes(), 400'000);
  }
}

// Output paused before the program starts: the enter sequence waits, and the terminal counts as
// taken while it waits, so Ctrl-C gives it back.
TEST(TerminalFaultTest, CtrlCWhileTheStartWaitsOnPausedOutputGivesTheTerminalBack) {
  PtyProgram program({.argv = {ProgramPath("screen_probe")},
                      .environment = {"FACETOR_DISPLAY=terminal", "TERM=xterm-256color"},
                      .typedFirst = "\x13"});
  // The keys are the program's once their echo is off; the enter sequence is then on its way.
  ASSERT_TRUE(WaitUntil([&] { return (program.Settings().c_lflag & ECHO) == 0; }));
  program.Type("\x03");
  const int code = program.Wait(seconds(20));
  program.Type("\x11");
  EXPECT_EQ(code, 128 + SIGINT);
  EXPECT_TRUE(program.SettingsGivenBack());
  EXPECT_TRUE(WaitUntilQuiet(program));
  EXPECT_TRUE(ScreenGivenBack(program.Output()));
}

// A SIGTERM from elsewhere while the picture's output is paused (Ctrl-S): the program ends in
// time, its terminal given back, with or without a capture to complete.
TEST(TerminalFaultTest, SigtermWhileOutputIsPausedEndsInTimeAndGivesTheTerminalBack) {
  const std::string directory = TempDirectory();
  for (const std::string& capture : std::vector<std::string>{"", directory + "/run.raw"}) {
    SCOPED_TRACE(capture);
    std::vector<std::string> settings{"FACETOR_DISPLAY=terminal", "TERM=xterm-256color"};
    if (!capture.empty()) settings.push_back("FACETOR_CAPTURE=" + capture);
    PtyProgram program({.argv = {ProgramPath("screen_probe"), "moving"}, .environment = settings});
    ASSERT_TRUE(WaitUntil([&] { return program.Output().size() > 20'000; }));
    program.Type("\x13");
    ASSERT_TRUE(WaitUntilQuiet(program));
    kill(program.Pid(), SIGTERM);
    const int code = program.Wait(seconds(20));
    program.Type("\x11");
    EXPECT_EQ(code, 128 + SIGTERM);
    EXPECT_TRUE(program.SettingsGivenBack());
    EXPECT_TRUE(WaitUntilQuiet(program));
    EXPECT_TRUE(ScreenGivenBack(program.Output()))
        << testing::PrintToString(program.Output().substr(program.Output().size() - 300));
    if (!capture.empty()) {
      const auto size = std::filesystem::file_size(capture);
      EXPECT_GT(size, 0u);
      EXPECT_EQ(size % FrameRecordBytes, 0u);
    }
  }
}

// SIGCONT over and over while the program ends by itself: once it has given the terminal back,
// a continue takes nothing again.
TEST(TerminalFaultTest, ContinuesWhileTheProgramEndsNeverTakeTheTerminalAgain) {
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE(run);
    // LeakSanitizer's stop of the world at the exit spins for ever under a stream of continues.
    PtyProgram program({.argv = {ProgramPath("facetor"), Torus},
                        .environment = {"FACETOR_DISPLAY=terminal", "FACETOR_FRAMES=5",
                                        "TERM=xterm-256color", WithoutLeakChecks()}});
    std::atomic<bool> ended = false;
    std::thread continues([&] {
      // Bounded, should the program never end.
      for (int sent = 0; sent < 100'000 && !ended; ++sent) {
        kill(program.Pid(), SIGCONT);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    });
    const int code = program.Wait(seconds(30));
    ended = true;
    continues.join();
    ASSERT_EQ(code, 0);
    EXPECT_TRUE(program.Output().ends_with(Credits));
    EXPECT_TRUE(ScreenGivenBack(program.Output()));
    EXPECT_TRUE(program.SettingsGivenBack());
  }
}

// Ctrl-C on the terminal screen while a capture is written: the terminal is given back at once,
// the capture holds whole frames only.
TEST(TerminalFaultTest, CtrlCDuringACaptureLeavesItWhole) {
  const std::string directory = TempDirectory();
  for (const char* name : {"run.raw", "run.gif"}) {
    SCOPED_TRACE(name);
    const std::string capture = directory + "/" + name;
    PtyProgram program({.argv = {ProgramPath("facetor"), Torus},
                        .environment = {"FACETOR_DISPLAY=terminal", "TERM=xterm-256color",
                                        "FACETOR_CAPTURE=" + capture}});
    ASSERT_TRUE(WaitUntil([&] { return SizeOf(capture) > 200'000; }));
    program.Type("\x03");
    EXPECT_EQ(program.Wait(seconds(20)), 128 + SIGINT);
    EXPECT_TRUE(program.SettingsGivenBack());
    EXPECT_TRUE(ScreenGivenBack(program.Output()));
    if (std::string(name).ends_with(".raw")) {
      EXPECT_EQ(std::filesystem::file_size(capture) % FrameRecordBytes, 0u);
      EXPECT_FALSE(ReadRaw(capture).empty());
    }
  }
}

}  // namespace
