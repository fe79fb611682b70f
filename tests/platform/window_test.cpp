// The window screen under Xvfb, as a user sees it: the picture at 4:3 in the frame's colours, a
// key or closing the window to end, the console lines on the terminal the program came from.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/fit.h"
#include "tests/platform/decode.h"
#include "tests/platform/probe_pattern.h"
#include "tests/platform/processes.h"
#include "tests/platform/x_close.h"
#include "tests/support/run.h"

namespace {

using std::chrono::seconds;

struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  const std::uint8_t* At(int x, int y) const { return &rgb[(std::size_t(y) * width + x) * 3]; }
};

// Reads a binary PPM as ImageMagick writes it.
std::optional<Screenshot> ReadPpm(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string magic;
  int maximum = 0;
  Screenshot shot;
  file >> magic >> shot.width >> shot.height >> maximum;
  if (!file || magic != "P6" || maximum != 255 || shot.width <= 0 || shot.height <= 0)
    return std::nullopt;
  file.get();
  shot.rgb.resize(std::size_t(shot.width) * shot.height * 3);
  file.read(reinterpret_cast<char*>(shot.rgb.data()), std::streamsize(shot.rgb.size()));
  if (!file) return std::nullopt;
  return shot;
}

// Whether the frame pixel at x, y has its colour all around it, so that smooth scaling leaves
// the middle of its block in that colour.
bool AmongItsLike(const RawFrame& frame, int x, int y) {
  const std::uint8_t index = frame.pixels[y * platform::FrameWidth + x];
  for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, platform::FrameHeight - 1); ++ny) {
    for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, platform::FrameWidth - 1); ++nx) {
      if (frame.pixels[ny * platform::FrameWidth + nx] != index) return false;
    }
  }
  return true;
}

// Whether every frame pixel, looked at in the middle of the block it is scaled to, has its
// palette colour (every pixel amid its like, when the scaling is smooth); and everything outside
// the picture is black.
bool ShowsFrame(const Screenshot& shot, const RawFrame& frame, bool smooth = true) {
  const platform::PictureRect place = platform::FitPicture(shot.width, shot.height);
  const Colours colours = Widened(frame.palette);
  for (int y = 0; y < platform::FrameHeight; ++y) {
    const int sy = place.y + int((y + 0.5) * place.height / platform::FrameHeight);
    for (int x = 0; x < platform::FrameWidth; ++x) {
      if (smooth && !AmongItsLike(frame, x, y)) continue;
      const int sx = place.x + int((x + 0.5) * place.width / platform::FrameWidth);
      const std::uint8_t index = frame.pixels[y * platform::FrameWidth + x];
      if (std::memcmp(shot.At(sx, sy), &colours[index * 3], 3) != 0) return false;
    }
  }
  for (int y = 0; y < shot.height; y += 4) {
    for (int x = 0; x < shot.width; x += 4) {
      const bool inside =
          x >= place.x && x < place.x + place.width && y >= place.y && y < place.y + place.height;
      const std::uint8_t* pixel = shot.At(x, y);
      if (!inside && (pixel[0] | pixel[1] | pixel[2]) != 0) return false;
    }
  }
  return true;
}

class WindowTest : public ::testing::Test {
 protected:
  static std::string ServerLog() {
    static const std::string log = "/tmp/xvfb-" + std::to_string(getpid()) + ".log";
    return log;
  }

  // One X server for all the tests, without a window manager.
  static void SetUpTestSuite() {
    const std::string xvfb = FindTool("Xvfb");
    if (xvfb.empty() || FindTool("xdotool").empty() || FindTool("import").empty()) return;
    int numbers[2];
    if (pipe(numbers) != 0) return;
    ServerLog();
    server_ = fork();
    if (server_ == 0) {
      close(numbers[0]);
      const int quiet = open((ServerLog()).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(quiet, 1);
      dup2(quiet, 2);
      const std::string fd = std::to_string(numbers[1]);
      execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
            "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(numbers[1]);
    // The server writes its number and the newline apart, and dies if the pipe is closed in
    // between: read up to the newline, and keep the pipe open as long as the server runs.
    numbers_ = numbers[0];
    std::string number;
    pollfd ready{numbers_, POLLIN, 0};
    char got = 0;
    while (number.size() < 16 && poll(&ready, 1, 20000) > 0 && read(numbers_, &got, 1) == 1 &&
           got != '\n')
      number.push_back(got);
    if (got == '\n' && !number.empty()) display_ = ":" + number;
  }

  static void TearDownTestSuite() {
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
      server_ = -1;
    }
    if (numbers_ >= 0) close(numbers_);
    numbers_ = -1;
    std::remove(ServerLog().c_str());
    display_.clear();
  }

  void SetUp() override {
    if (display_.empty())
      GTEST_SKIP() << "Xvfb, xdotool or ImageMagick's import is missing, or Xvfb did not start";
    WriteDemoObjects(directory_);
  }

  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::vector<std::string> Environment(std::vector<std::string> more) const {
    more.push_back("DISPLAY=" + display_);
    more.push_back(WithoutLeakChecks());
    return more;
  }

  CommandResult X(std::vector<std::string> argv) const {
    argv[0] = FindTool(argv[0]);
    return RunCommand(argv, {"DISPLAY=" + display_});
  }

  // What a program that should have opened a window did instead.
  static std::string Whereabouts(Process& program, const std::string& output) {
    const bool serverUp = waitpid(server_, nullptr, WNOHANG) == 0;
    return "on " + display_ + (serverUp ? " (up)" : " (gone: " + ReadWholeFile(ServerLog()) + ")") +
           (program.Running() ? ", still running, said: " : ", ended, said: ") +
           ReadWholeFile(output);
  }

  // The id of the window titled title (and maybe a note after it), once it is there.
  std::string FindWindow(const std::string& title) const {
    std::string id;
    WaitUntil([&] {
      CommandResult found = X({"xdotool", "search", "--name", "^" + title + "( - .*)?$"});
      std::istringstream(found.out) >> id;
      return !id.empty();
    });
    return id;
  }

  std::optional<Screenshot> Shoot(const std::string& id) const {
    const std::string path = directory_ + "/shot.ppm";
    // import can hang when the window changes under it: a stuck shot is only a failed one.
    if (X({"timeout", "5", FindTool("import"), "-window", id, "-depth", "8", "ppm:" + path})
            .exitCode != 0)
      return std::nullopt;
    return ReadPpm(path);
  }

  // Polls screenshots until one shows a frame that satisfies the test.
  bool ShotShows(const std::string& id, const std::function<bool(const Screenshot&)>& test) const {
    return WaitUntil([&] {
      auto shot = Shoot(id);
      return shot && test(*shot);
    });
  }

  // Presses a key in the window until the program ends; gives its exit code.
  int PressKeyUntilEnd(Process& program, const std::string& id) const {
    WaitUntil([&] {
      X({"xdotool", "windowfocus", id});
      X({"xdotool", "key", "space"});
      return program.Wait(std::chrono::milliseconds(500)) != -1;
    });
    return program.Wait(seconds(10));
  }

  // Asks the window to close, as a window manager's close button does.
  bool CloseWindow(const std::string& id) const {
    return AskWindowToClose(display_, std::stoul(id));
  }

  std::string directory_ = TempDirectory();
  inline static pid_t server_ = -1;
  inline static int numbers_ = -1;  // where the server wrote its display number
  inline static std::string display_;
};

const RawFrame probe{ProbePalette(), ProbeFrame()};

TEST_F(WindowTest, ShowsTheFrameAt4To3InItsColoursUntilAKey) {
  const std::string output = directory_ + "/out.txt";
  Process program({ProgramPath("screen_probe")}, Environment({"FACETOR_DISPLAY=window"}), "",
                  output);
  const std::string id = FindWindow("screen_probe");
  ASSERT_FALSE(id.empty()) << Whereabouts(program, output);
  EXPECT_NE(X({"xdotool", "getwindowgeometry", id}).out.find("Geometry: 960x720"),
            std::string::npos);
  EXPECT_TRUE(ShotShows(id, [](const Screenshot& shot) {
    return shot.width == 960 && shot.height == 720 && ShowsFrame(shot, probe);
  }));
  EXPECT_EQ(PressKeyUntilEnd(program, id), 0);
  EXPECT_EQ(ReadWholeFile(output), "probe done\n");
}

TEST_F(WindowTest, ResizedWindowKeepsThePictureAt4To3) {
  const std::string output = directory_ + "/out.txt";
  Process program({ProgramPath("screen_probe")}, Environment({"FACETOR_DISPLAY=window"}), "",
                  output);
  const std::string id = FindWindow("screen_probe");
  ASSERT_FALSE(id.empty()) << Whereabouts(program, output);
  // Screenshots take only what is on the screen: the window goes to its corner first.
  X({"xdotool", "windowmove", id, "0", "0"});
  for (const auto& size : {std::pair{1200, 500}, std::pair{500, 900}}) {
    // Named copies: clang 14 cannot capture structured bindings in the lambda below.
    const int width = size.first, height = size.second;
    X({"xdotool", "windowsize", id, std::to_string(width), std::to_string(height)});
    EXPECT_TRUE(ShotShows(id,
                          [&](const Screenshot& shot) {
                            return shot.width == width && shot.height == height &&
                                   ShowsFrame(shot, probe);
                          }))
        << width << "x" << height;
  }
  EXPECT_EQ(PressKeyUntilEnd(program, id), 0);
}

TEST_F(WindowTest, ClosingTheWindowEndsTheProgramLikeAKey) {
  const std::string output = directory_ + "/out.txt";
  Process program({ProgramPath("screen_probe")}, Environment({"FACETOR_DISPLAY=window"}), "",
                  output);
  const std::string id = FindWindow("screen_probe");
  ASSERT_FALSE(id.empty()) << Whereabouts(program, output);
  ASSERT_TRUE(ShotShows(id, [](const Screenshot& shot) { return ShowsFrame(shot, probe); }));
  ASSERT_TRUE(CloseWindow(id));
  EXPECT_EQ(program.Wait(seconds(20)), 0);
  EXPECT_EQ(ReadWholeFile(output), "probe done\n");
}

// The demo as a user starts it on a desktop: the window is the best screen there is.
TEST_F(WindowTest, DemoShowsItsFramesAndPrintsTheCreditsAfterAKey) {
  const std::string output = directory_ + "/out.txt";
  const std::string capture = directory_ + "/run.raw";
  Process program({ProgramPath("facetor_demo")}, Environment({"FACETOR_CAPTURE=" + capture}),
                  directory_, output);
  const std::string id = FindWindow("facetor_demo");
  ASSERT_FALSE(id.empty()) << Whereabouts(program, output);
  // Whatever the engine draws, each screenshot is one of the frames the run presented.
  std::optional<Screenshot> shot;
  ASSERT_TRUE(WaitUntil([&] { return ReadRaw(capture).size() >= 10 && (shot = Shoot(id)); }));
  EXPECT_EQ(PressKeyUntilEnd(program, id), 0);
  EXPECT_EQ(ReadWholeFile(output), "code: QUIRN\npixelkin rulezzz!!\n");
  const std::vector<RawFrame> frames = ReadRaw(capture);
  EXPECT_TRUE(std::any_of(frames.begin(), frames.end(),
                          [&](const RawFrame& frame) { return ShowsFrame(*shot, frame); }));
}

TEST_F(WindowTest, RequestedWindowWithoutAServerIsAOneLineError) {
  for (const char* server : {"DISPLAY=", "DISPLAY=:99999"}) {
    const std::string output = directory_ + "/out.txt";
    Process program({ProgramPath("facetor_demo")},
                    {"FACETOR_DISPLAY=window", server, WithoutLeakChecks()}, directory_, output);
    EXPECT_EQ(program.Wait(seconds(20)), 2) << server;
    const std::string said = ReadWholeFile(output);
    EXPECT_EQ(said.rfind("facetor_demo: FACETOR_DISPLAY=window: ", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
}

// Without a server that takes a window, and without a terminal, the best screen is none at all.
TEST_F(WindowTest, BestScreenWithoutAServerOrTerminalIsHeadless) {
  for (const char* server : {"DISPLAY=", "DISPLAY=:99999"}) {
    const std::string output = directory_ + "/out.txt";
    Process program({ProgramPath("facetor_demo")},
                    {"FACETOR_FRAMES=3", server, WithoutLeakChecks()}, directory_, output);
    EXPECT_EQ(program.Wait(seconds(20)), 0) << server;
    EXPECT_EQ(ReadWholeFile(output), "code: QUIRN\npixelkin rulezzz!!\n") << server;
  }
}

}  // namespace
