// The three programs, started as a user starts them, on the headless screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "facts/facts.h"
#include "tests/support/files.h"
#include "tests/support/frames.h"
#include "tests/support/run.h"

namespace {

// The whole standard output of a run that ends normally. The tests compare it for equality, so one
// extra or missing line fails them.
const std::string Credits = "code: QUIRN\npixelkin rulezzz!!\n";
// Two triangles, 1 3 2 and 1 4 3, that share the edge between points 1 and 3. The lines end with
// CR LF because only a CR ends a line for the loader, and an empty line closes the points.
const std::string Square =
    "square\r\nPOINTS:\r\n-50 -50 0\r\n50 -50 0\r\n50 50 0\r\n-50 50 0\r\n\r\nFACES:\r\n1 3 2\r\n"
    "1 4 3\r\n\r\n";

// A directory holding the demo's two files, both the square.
std::string DemoDirectory() {
  // The demo finds its two files by these fixed names in its working directory, so a caller hands
  // this path to RunRequest::directory.
  std::string directory = TempDirectory();
  WriteFileIn(directory, "cube.xyz", Square);
  WriteFileIn(directory, "thing.xyz", Square);
  return directory;
}

}  // namespace

TEST(ProgramsTest, WithoutAnArgumentTheViewersPrintOnlyTheUsageLine) {
  for (const char* program : {"facetor", "facetor_flat"}) {
    // An empty argument counts as no argument. Two programs with two lists make four runs, and
    // facetor_flat too must call itself facetor in the usage line.
    for (auto arguments : {std::vector<std::string>{}, std::vector<std::string>{""}}) {
      RunResult result = RunProgram({.program = program, .arguments = arguments});
      EXPECT_EQ(result.exitCode, 0) << program;
      EXPECT_EQ(result.out, "Usage: facetor <file.xyz>\n") << program;
    }
  }
}

TEST(ProgramsTest, RunExactlyTheFramesAskedForAndEndWithTheCredits) {
  const std::string square = WriteTempFile(Square);
  struct Case {
    const char* program;
    std::vector<std::string> arguments;
    std::string directory;
    // The three bytes expected in palette entry 16: 16, 16, 16 for facetor_flat, and 0, 16, 16 for
    // the other two programs.
    int entry16[3];
  } cases[] = {
      {"facetor", {square, "ignored"}, "", {0, 16, 16}},
      {"facetor_flat", {square}, "", {16, 16, 16}},
      {"facetor_demo", {"ignored"}, DemoDirectory(), {0, 16, 16}},
  };
  for (const Case& c : cases) {
    // A new directory for each case, so that a program that writes no capture cannot pass on the
    // frames of the one before it.
    std::string capture = TempDirectory() + "/frames.raw";
    RunResult result = RunProgram({.program = c.program,
                                   .arguments = c.arguments,
                                   .environment = {"FACETOR_DISPLAY=headless", "FACETOR_FRAMES=7",
                                                   "FACETOR_CAPTURE=" + capture},
                                   .directory = c.directory});
    EXPECT_EQ(result.exitCode, 0) << c.program << result.err;
    EXPECT_EQ(result.out, Credits) << c.program;
    // ReadRaw drops a cut-off last frame, so only the size in bytes shows a partial record. ASSERT
    // leaves the test here on a mismatch, which keeps frames[0] and frames[3] below within the
    // vector.
    ASSERT_EQ(ReadFileBytes(capture).size(), 7 * FrameRecordBytes) << c.program;
    const std::vector<PaletteFrame> frames = ReadRaw(capture);
    // An entry takes three bytes, so entry 16 starts at byte 48. Frames 0 and 3 are both looked
    // at, so a palette that changes during the run fails too.
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(frames[0].palette[16 * 3 + k], c.entry16[k]) << c.program;
      EXPECT_EQ(frames[3].palette[16 * 3 + k], c.entry16[k]) << c.program;
    }
    // Entry 33 lies at bytes 99 to 101 and is the same in the three programs. The palette is
    // 6-bit, so 0x3F is the highest value a byte can take.
    EXPECT_EQ(frames[0].palette[33 * 3], 0x10) << c.program;
    EXPECT_EQ(frames[0].palette[33 * 3 + 1], 0x00) << c.program;
    EXPECT_EQ(frames[0].palette[33 * 3 + 2], 0x3F) << c.program;
  }
}

TEST(ProgramsTest, AKeyWaitingAtStartStillShowsOneFrame) {
  std::string capture = TempDirectory() + "/frames.raw";
  // FACETOR_FRAMES is not set, and RunProgram starts from a clean environment, so no frame count
  // asks for the single record expected here.
  RunResult result =
      RunProgram({.program = "facetor",
                  .arguments = {WriteTempFile(Square)},
                  .environment = {"FACETOR_DISPLAY=headless", "FACETOR_CAPTURE=" + capture},
                  .input = "q"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, Credits);
  EXPECT_EQ(ReadFileBytes(capture).size(), FrameRecordBytes);
}

TEST(ProgramsTest, TheLoadersMessagesEndTheProgramWithExitCodeZero) {
  // What the loader says goes to standard output with exit code 0, unlike a refused setting, which
  // gives exit code 2 and writes to standard error.
  RunResult missing = RunProgram({.program = "facetor_flat", .arguments = {"/nonexistent.xyz"}});
  EXPECT_EQ(missing.exitCode, 0);
  EXPECT_EQ(missing.out, "object file doesn't exist\n");

  RunResult notObject =
      RunProgram({.program = "facetor", .arguments = {WriteTempFile("hello\r\n")}});
  EXPECT_EQ(notObject.exitCode, 0);
  EXPECT_EQ(notObject.out, "this is no object file\n");

  // Without cube.xyz the demo does not go on to thing.xyz.
  RunResult demo = RunProgram({.program = "facetor_demo", .directory = TempDirectory()});
  EXPECT_EQ(demo.exitCode, 0);
  EXPECT_EQ(demo.out, "object file doesn't exist\n");
}

TEST(ProgramsTest, ARunTimeErrorStopNamesItsNumberAndPlace) {
  RunResult result = RunProgram({.program = "facetor",
                                 .arguments = {WriteTempFile("POINTS:\r\n1 2 x\r\n\r\n")},
                                 .environment = {"FACETOR_FRAMES=1"}});
  EXPECT_EQ(result.exitCode, 106);
  EXPECT_EQ(result.out, "Runtime error 106 at line 2 of the object file.\n");
}

TEST(ProgramsTest, BadSettingsAreRefusedBeforeAnythingHappens) {
  const std::string square = WriteTempFile(Square);
  for (std::string setting :
       {"FACETOR_DISPLAY=vga", "FACETOR_FRAMES=0", "FACETOR_FRAMES=ten",
        "FACETOR_CAPTURE=/nonexistent/dir/frames.raw", "FACETOR_CAPTURE=frames.bmp",
        "FACETOR_TERMINAL=regis", "FACETOR_ASPECT=16:9", "FACETOR_ASPECT=4:3 ",
        "FACETOR_SCALE=linear", "FACETOR_WINDOW=gpu", "FACETOR_DISPLAY=vga\nfacetor: fine",
        "FACETOR_CAPTURE=frames\n.bmp", "FACETOR_CAPTURE=/nonexistent/\x1b[2J.raw",
        "FACETOR_CAPTURE=/nonexistent/f%04d\r.png", "FACETOR_FRAMES=1\t",
        "FACETOR_TERMINAL=\x1b]0;title\x07", "FACETOR_ENGINE_LEVEL=fastest",
        "FACETOR_ENGINE_LEVEL=plain\x1b[2J"}) {
    RunResult result =
        RunProgram({.program = "facetor", .arguments = {square}, .environment = {setting}});
    EXPECT_EQ(result.exitCode, 2) << setting;
    EXPECT_EQ(result.out, "") << setting;
    EXPECT_TRUE(result.err.starts_with("facetor: ")) << setting << ": " << result.err;
    // Exactly one line end: the value "vga\nfacetor: fine" must not produce a second line that
    // looks like a message of the program.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    // A control byte in the value is shown escaped, never written to the terminal.
    EXPECT_TRUE(std::none_of(result.err.begin(), result.err.end() - 1, [](unsigned char c) {
      // The unsigned parameter keeps bytes from 0x80 up from turning negative and passing for
      // control bytes. The range stops one short of the end to leave out the message's own line
      // end.
      return c < 0x20 || c == 0x7F;
    })) << result.err;
  }
  RunResult escaped = RunProgram({.program = "facetor",
                                  .arguments = {square},
                                  .environment = {"FACETOR_CAPTURE=/nonexistent/\x1b[2J\n.raw"}});
  // The escape byte comes out as the four characters \x1b and the line feed as the two characters
  // \n, while the printable [2J stays as it is.
  EXPECT_EQ(
      escaped.err,
      "facetor: FACETOR_CAPTURE=/nonexistent/\\x1b[2J\\n.raw: cannot write this file: No such "
      "file or directory\n");
}
