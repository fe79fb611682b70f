// The window screen under Xvfb, as a user sees it: the picture at 4:3 in the frame's colours, a
// key or closing the window to end, the console lines on the terminal the program came from.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <unordered_set>

#include "facts/facts.h"
#include "platform/capture/gif_recorder.h"
#include "platform/fit.h"
#include "platform/lost.h"
#include "platform/window/display_answer.h"
#include "platform/window/x11_loss.h"
#include "tests/platform/decode.h"
#include "tests/platform/probe_pattern.h"
#include "tests/platform/processes.h"
#include "tests/platform/pty_run.h"
#include "tests/platform/x_close.h"
#include "tests/platform/x_server.h"
#include "tests/support/run.h"

namespace {

using std::chrono::seconds;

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

// Whether every frame pixel, looked at in the middle of the block it is scaled to in place, has
// its palette colour (with smooth scaling only the pixels amid their like); and everything
// outside the picture is black.
bool ShowsFrame(const Screenshot& shot, const RawFrame& frame, const platform::PictureRect& place,
                bool smooth) {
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

// The same for the picture at 4:3, smoothly scaled as by default.
bool ShowsFrame(const Screenshot& shot, const RawFrame& frame) {
  return ShowsFrame(shot, frame, platform::FitPicture(shot.width, shot.height), true);
}

// Whether some pixel has a colour of no palette entry: one mixed by smooth scaling.
bool HasMixedColours(const Screenshot& shot, const RawFrame& frame) {
  auto key = [](const std::uint8_t* rgb) { return rgb[0] << 16 | rgb[1] << 8 | rgb[2]; };
  const Colours colours = Widened(frame.palette);
  std::unordered_set<int> palette;
  for (int i = 0; i < platform::PaletteEntries; ++i) palette.insert(key(&colours[i * 3]));
  for (std::size_t at = 0; at < shot.rgb.size(); at += 3) {
    if (!palette.contains(key(&shot.rgb[at]))) return true;
  }
  return false;
}

class WindowTest : public ::testing::Test {
 protected:
  // One X server for all the tests, without a window manager.
  static void SetUpTestSuite() {
    if (FindTool("xdotool").empty() || FindTool("import").empty()) return;
    shared_ = std::make_unique<XServer>();
  }

  static void TearDownTestSuite() { shared_.reset(); }

  void SetUp() override {
    if (!shared_ || shared_->Name().empty())
      GTEST_SKIP() << "Xvfb, xdotool or ImageMagick's import is missing, or Xvfb did not start";
    display_ = shared_->Name();
    WriteDemoObjects(directory_);
  }

  void TearDown() override { std::filesystem::remove_all(directory_); }

  // Makes the rest of the test work on a server of its own.
  void UseServer(XServer& server) {
    own_ = &server;
    display_ = server.Name();
  }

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
  std::string Whereabouts(Process& program, const std::string& output) const {
    return "on " + display_ + " (" + (own_ != nullptr ? own_ : shared_.get())->State() + ")" +
           (program.Running() ? ", still running, said: " : ", ended, said: ") +
           ReadWholeFile(output);
  }

  // The id of the window titled title (and maybe a note after it), once it is on the screen: the
  // program opens it hidden, and SDL may replace it by another before it is shown.
  std::string FindWindow(const std::string& title) const {
    std::string id;
    WaitUntil([&] {
      CommandResult found =
          X({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "( - .*)?$"});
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

  // Presses one key in the window, once it has the focus.
  void PressKey(const std::string& id, const std::string& key) const {
    X({"xdotool", "windowfocus", "--sync", id});
    X({"xdotool", "key", key});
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
  std::string display_;
  XServer* own_ = nullptr;
  inline static std::unique_ptr<XServer> shared_;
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

// Xvfb lends its clients no GPU, which its extensions say: the window draws into its surface
// without ever loading OpenGL (Mesa's driver and LLVM alone take some 50 MB), by default as when
// the surface is asked for.
TEST_F(WindowTest, WindowOnAServerWithoutGpuLoadsNoOpenGl) {
  for (const std::string setting : {"FACETOR_WINDOW=", "FACETOR_WINDOW=surface"}) {
    const std::string output = directory_ + "/out.txt";
    Process program({ProgramPath("screen_probe")}, Environment({"FACETOR_DISPLAY=window", setting}),
                    "", output);
    const std::string id = FindWindow("screen_probe");
    ASSERT_FALSE(id.empty()) << Whereabouts(program, output);
    ASSERT_TRUE(ShotShows(id, [](const Screenshot& shot) { return ShowsFrame(shot, probe); }));
    std::ifstream maps("/proc/" + std::to_string(program.Pid()) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
      EXPECT_EQ(line.find("libGL"), std::string::npos) << setting << ": " << line;
      EXPECT_EQ(line.find("_dri.so"), std::string::npos) << setting << ": " << line;
      EXPECT_EQ(line.find("libLLVM"), std::string::npos) << setting << ": " << line;
    }
    EXPECT_EQ(PressKeyUntilEnd(program, id), 0) << setting;
  }
}

// A window resized far beyond what the GL can draw (another client can, without a window manager
// to stop it) goes on through the window's surface, and shows the frame again once smaller.
TEST_F(WindowTest, RendererWindowResizedBeyondItsGlGoesOnOnTheSurface) {
  const std::string output = directory_ + "/out.txt";
  Process program({ProgramPath("screen_probe")},
                  Environment({"FACETOR_DISPLAY=window", "FACETOR_WINDOW=renderer"}), "", output);
  const std::string id = FindWindow("screen_probe");
  ASSERT_FALSE(id.empty()) << Whereabouts(program, output);
  X({"xdotool", "windowmove", id, "0", "0"});
  for (int round = 0; round < 3; ++round) {
    X({"xdotool", "windowsize", id, "32767", "32767"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(program.Running()) << ReadWholeFile(output);
    X({"xdotool", "windowsize", id, "1200", "500"});
    EXPECT_TRUE(ShotShows(id,
                          [&](const Screenshot& shot) {
                            return shot.width == 1200 && shot.height == 500 &&
                                   ShowsFrame(shot, probe);
                          }))
        << "round " << round;
  }
  EXPECT_EQ(PressKeyUntilEnd(program, id), 0);
  EXPECT_EQ(ReadWholeFile(output), "probe done\n");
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

// Ours is the only line: the Wayland library, asked to find a socket without XDG_RUNTIME_DIR,
// would say so first.
TEST_F(WindowTest, RequestedWindowWithoutAServerIsAOneLineError) {
  for (const std::string server : {"DISPLAY=", "DISPLAY=:99999", "WAYLAND_DISPLAY=nonexistent",
                                   "WAYLAND_DISPLAY=/nonexistent"}) {
    const std::string output = directory_ + "/out.txt";
    Process program({ProgramPath("facetor_demo")},
                    {"FACETOR_DISPLAY=window", server, WithoutLeakChecks()}, directory_, output);
    EXPECT_EQ(program.Wait(seconds(20)), 2) << server;
    const std::string said = ReadWholeFile(output);
    EXPECT_EQ(said.rfind("facetor_demo: FACETOR_DISPLAY=window: ", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
}

// Without a server that takes a window, and without a terminal, the best screen is none at all,
// and the run says why in one line.
TEST_F(WindowTest, BestScreenWithoutAServerOrTerminalShowsNothingAndSaysWhy) {
  struct Case {
    const char* server;
    const char* why;
  };
  for (const auto& [server, why] :
       {Case{"DISPLAY=", "no display server (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
        Case{"DISPLAY=:99999", "no display server: x11 not available"}}) {
    const std::string output = directory_ + "/out.txt";
    Process program({ProgramPath("facetor_demo")},
                    {"FACETOR_FRAMES=3", server, WithoutLeakChecks()}, directory_, output);
    EXPECT_EQ(program.Wait(seconds(20)), 0) << server;
    EXPECT_EQ(ReadWholeFile(output), std::string("facetor_demo: nothing is shown: ") + why +
                                         ", and standard output is not a terminal; for a "
                                         "picture, run it with a display or in a terminal that "
                                         "draws\ncode: QUIRN\npixelkin rulezzz!!\n")
        << server;
  }
}

// Each way of drawing the window, each scaling and each aspect, as the settings choose them.
struct DrawingCase {
  std::string name;
  std::vector<std::string> settings;
  int width = 0;  // of the window as it opens, which the picture fills
  int height = 0;
  bool smooth = false;  // whether colours are mixed where frame pixels meet
};

void PrintTo(const DrawingCase& drawing, std::ostream* out) {
  *out << drawing.name;
}

class WindowDrawingTest : public WindowTest, public ::testing::WithParamInterface<DrawingCase> {};

TEST_P(WindowDrawingTest, ShowsEveryFramePixelInItsColourWhereItBelongs) {
  const DrawingCase& drawing = GetParam();
  std::vector<std::string> settings = drawing.settings;
  settings.push_back("FACETOR_DISPLAY=window");
  const std::string output = directory_ + "/out.txt";
  Process program({ProgramPath("screen_probe")}, Environment(settings), "", output);
  const std::string id = FindWindow("screen_probe");
  ASSERT_FALSE(id.empty()) << Whereabouts(program, output);
  const platform::PictureRect whole{0, 0, drawing.width, drawing.height};
  EXPECT_TRUE(ShotShows(id, [&](const Screenshot& shot) {
    return shot.width == drawing.width && shot.height == drawing.height &&
           ShowsFrame(shot, probe, whole, drawing.smooth) &&
           HasMixedColours(shot, probe) == drawing.smooth;
  }));
  EXPECT_EQ(PressKeyUntilEnd(program, id), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, WindowDrawingTest,
    ::testing::Values(
        DrawingCase{"Surface", {"FACETOR_WINDOW=surface"}, 960, 720, true},
        DrawingCase{"Renderer", {"FACETOR_WINDOW=renderer"}, 960, 720, true},
        DrawingCase{
            "SurfaceNearest", {"FACETOR_WINDOW=surface", "FACETOR_SCALE=nearest"}, 960, 720, false},
        DrawingCase{"RendererNearest",
                    {"FACETOR_WINDOW=renderer", "FACETOR_SCALE=nearest"},
                    960,
                    720,
                    false},
        // Square pixels: three screen pixels to each frame pixel, which needs no mixing.
        DrawingCase{
            "SurfaceSquare", {"FACETOR_WINDOW=surface", "FACETOR_ASPECT=1:1"}, 960, 600, false},
        DrawingCase{
            "RendererSquare", {"FACETOR_WINDOW=renderer", "FACETOR_ASPECT=1:1"}, 960, 600, false}),
    [](const ::testing::TestParamInfo<DrawingCase>& info) { return info.param.name; });

// The window's own keys on a desktop with a window manager: none of them ends the program.
TEST_F(WindowTest, FullscreenScreenshotAndPauseKeysBelongToTheWindow) {
  if (FindTool("openbox").empty()) GTEST_SKIP() << "openbox is missing";
  XServer server;
  ASSERT_FALSE(server.Name().empty()) << server.State();
  UseServer(server);
  Process manager({FindTool("openbox")}, {"DISPLAY=" + display_});
  // Openbox claims the screen before its start is over, and a window asked to be shown meanwhile
  // may wait for the manager's next event to be mapped, for ever if none comes: the program is
  // started once the manager has answered a request, here to change desktops and back.
  auto onDesktop = [&](const std::string& desktop) {
    return WaitUntil([&] {
      X({"xdotool", "set_desktop", desktop});
      return X({"xdotool", "get_desktop"}).out == desktop + "\n";
    });
  };
  ASSERT_TRUE(onDesktop("1") && onDesktop("0"));
  const std::string output = directory_ + "/out.txt";
  const std::string capture = directory_ + "/run.raw";
  Process program({ProgramPath("facetor_demo")}, Environment({"FACETOR_CAPTURE=" + capture}),
                  directory_, output);
  const std::string id = FindWindow("facetor_demo");
  ASSERT_FALSE(id.empty()) << Whereabouts(program, output);
  auto press = [&](const std::string& key) { PressKey(id, key); };
  auto geometry = [&](const std::string& size) {
    return WaitUntil([&] {
      return X({"xdotool", "getwindowgeometry", id}).out.find("Geometry: " + size) !=
             std::string::npos;
    });
  };
  auto frames = [&] { return ReadRaw(capture).size(); };
  ASSERT_TRUE(WaitUntil([&] { return frames() >= 3; }));

  press("alt+Return");
  EXPECT_TRUE(geometry("1280x1024"));
  auto titled = [&](const std::string& words) {
    return WaitUntil([&] {
      return X({"xdotool", "getwindowname", id}).out.find(words) != std::string::npos;
    });
  };
  press("Pause");
  // Once the title says so, every frame before the pause is in the capture.
  ASSERT_TRUE(titled("paused"));
  const std::size_t paused = frames();
  std::this_thread::sleep_for(seconds(1));
  EXPECT_EQ(frames(), paused) << "frames went on while paused";
  const RawFrame shown = ReadRaw(capture).back();
  // The paused picture fills the screen at 4:3, letterboxed.
  EXPECT_TRUE(ShotShows(id, [&](const Screenshot& shot) {
    return shot.width == 1280 && shot.height == 1024 && ShowsFrame(shot, shown);
  }));

  press("F12");
  const std::string saved = directory_ + "/facetor_demo-0001.png";
  std::optional<PngPicture> png;
  EXPECT_TRUE(WaitUntil([&] { return (png = ReadPng(saved)).has_value(); }));
  if (png) {
    EXPECT_TRUE(png->indexed);
    EXPECT_TRUE(png->pixels == shown.pixels);
    EXPECT_TRUE(png->colours == Widened(shown.palette));
  }
  EXPECT_TRUE(titled("saved " + saved));

  press("F11");
  EXPECT_TRUE(geometry("960x720"));
  press("Pause");
  EXPECT_TRUE(WaitUntil([&] { return frames() > paused; })) << "no frames after the pause";
  // A modifier alone is no key press either.
  press("shift");
  EXPECT_EQ(program.Wait(std::chrono::milliseconds(500)), -1);
  EXPECT_EQ(PressKeyUntilEnd(program, id), 0);
  EXPECT_EQ(ReadWholeFile(output),
            "facetor_demo: screenshot saved as " + saved + "\ncode: QUIRN\npixelkin rulezzz!!\n");
}

// A screenshot that cannot be written anywhere says so in the title and on standard error and
// changes nothing else; closing the window ends a paused program.
TEST_F(WindowTest, FailedScreenshotIsANoteAndClosingEndsAPause) {
  const std::string folder = directory_ + "/gone";
  std::filesystem::create_directory(folder);
  const std::string output = directory_ + "/out.txt";
  // No folder to fall back on either.
  const std::string none = directory_ + "/none";
  Process program({ProgramPath("screen_probe")},
                  Environment({"FACETOR_DISPLAY=window", "HOME=" + none, "XDG_CONFIG_HOME=" + none,
                               "TMPDIR=" + none}),
                  folder, output);
  const std::string id = FindWindow("screen_probe");
  ASSERT_FALSE(id.empty()) << Whereabouts(program, output);
  ASSERT_TRUE(ShotShows(id, [](const Screenshot& shot) { return ShowsFrame(shot, probe); }));
  // The program's current folder is removed under it: nothing can be made there.
  std::filesystem::remove(folder);
  auto title = [&] { return X({"xdotool", "getwindowname", id}).out; };
  X({"xdotool", "windowfocus", "--sync", id});
  X({"xdotool", "key", "F12"});
  EXPECT_TRUE(WaitUntil([&] { return title().find("screenshot not saved") != std::string::npos; }))
      << title();
  X({"xdotool", "key", "Pause"});
  EXPECT_TRUE(WaitUntil([&] { return title().find("paused") != std::string::npos; })) << title();
  EXPECT_EQ(program.Wait(std::chrono::milliseconds(300)), -1);
  ASSERT_TRUE(CloseWindow(id));
  EXPECT_EQ(program.Wait(seconds(20)), 0);
  EXPECT_EQ(ReadWholeFile(output),
            "screen_probe: screenshot not saved: .: No such file or directory\nprobe done\n");
}

// Where the window's keys put their files when the current folder takes none (here it was
// removed): the pictures folder of user-dirs.dirs, else the home folder, else the temporary one,
// each time told by its whole path in the title and on standard error. The title names the file
// shown.
TEST_F(WindowTest, ScreenshotsAndRecordingsFallBackToTheUsersFolders) {
  const std::string folder = directory_ + "/gone";
  const std::string home = directory_ + "/home";
  const std::string pictures = home + "/Pictures";
  const std::string temporary = directory_ + "/tmp";
  for (const std::string& made : {folder, pictures, temporary, directory_ + "/config"})
    std::filesystem::create_directories(made);
  std::ofstream(directory_ + "/config/user-dirs.dirs")
      << "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Pictures\"\n";
  const std::string output = directory_ + "/out.txt";
  Process program({ProgramPath("facetor"), directory_ + "/cube.xyz"},
                  Environment({"FACETOR_DISPLAY=window", "HOME=" + home,
                               "XDG_CONFIG_HOME=" + directory_ + "/config", "TMPDIR=" + temporary}),
                  folder, output);
  const std::string id = FindWindow("facetor: cube.xyz");
  ASSERT_FALSE(id.empty()) << Whereabouts(program, output);
  std::filesystem::remove(folder);
  auto title = [&] { return X({"xdotool", "getwindowname", id}).out; };
  auto press = [&](const std::string& key) { PressKey(id, key); };
  // Each folder is removed once it has taken its screenshot, so the next goes further.
  const std::string refused = " (.: No such file or directory)";
  std::string said;
  for (const std::string& in : {pictures, home, temporary}) {
    const std::string path = in + "/facetor-0001.png";
    press("F12");
    EXPECT_TRUE(WaitUntil([&] { return ReadPng(path).has_value(); })) << path;
    EXPECT_TRUE(WaitUntil([&] { return title().find("saved " + path) != std::string::npos; }))
        << title();
    said += "facetor: screenshot saved as " + path + refused + "\n";
    if (in != temporary) std::filesystem::remove_all(in);
  }
  const std::string recording = temporary + "/facetor-0001.gif";
  press("F9");
  EXPECT_TRUE(WaitUntil([&] {
    return title().find("recording " + recording + " (F9 stops)") != std::string::npos;
  })) << title();
  press("F9");
  EXPECT_TRUE(WaitUntil([&] { return title().find("saved " + recording) != std::string::npos; }))
      << title();
  EXPECT_TRUE(ReadGif(recording).has_value());
  EXPECT_EQ(PressKeyUntilEnd(program, id), 0);
  said += "facetor: recording " + recording + " (F9 stops)" + refused + "\n";
  const std::string out = ReadWholeFile(output);
  EXPECT_EQ(out.rfind(said + "facetor: recording saved as " + recording + " (", 0), 0u) << out;
  EXPECT_TRUE(out.ends_with(" frames shown)\ncode: QUIRN\npixelkin rulezzz!!\n")) << out;
}

// The GIF capture compared with itself: a recording made with F9 holds exactly what the capture
// makes of the frames the run showed meanwhile (a raw capture of the same run holds them all),
// delays and all. A recording under way when the window is closed is finished all the same.
TEST_F(WindowTest, RecordKeyWritesTheGifCaptureOfTheFramesShown) {
  const std::string output = directory_ + "/out.txt";
  const std::string capture = directory_ + "/run.raw";
  Process program({ProgramPath("facetor_demo")}, Environment({"FACETOR_CAPTURE=" + capture}),
                  directory_, output);
  const std::string id = FindWindow("facetor_demo");
  ASSERT_FALSE(id.empty()) << Whereabouts(program, output);
  auto press = [&](const std::string& key) { PressKey(id, key); };
  auto title = [&] { return X({"xdotool", "getwindowname", id}).out; };
  auto frames = [&] { return ReadRaw(capture).size(); };
  const std::string first = directory_ + "/facetor_demo-0001.gif";
  const std::string second = directory_ + "/facetor_demo-0002.gif";
  ASSERT_TRUE(WaitUntil([&] { return frames() >= 3; }));
  press("F9");
  ASSERT_TRUE(WaitUntil([&] { return title().find("recording " + first) != std::string::npos; }))
      << title();
  const std::size_t from = frames();
  ASSERT_TRUE(WaitUntil([&] { return frames() >= from + 60; }));
  press("F9");
  ASSERT_TRUE(WaitUntil([&] { return title().find("saved " + first) != std::string::npos; }))
      << title();
  press("F9");
  ASSERT_TRUE(WaitUntil([&] { return title().find("recording " + second) != std::string::npos; }))
      << title();
  const std::size_t again = frames();
  ASSERT_TRUE(WaitUntil([&] { return frames() >= again + 10; }));
  ASSERT_TRUE(CloseWindow(id));
  EXPECT_EQ(program.Wait(seconds(20)), 0);
  const std::vector<RawFrame> shown = ReadRaw(capture);
  const std::string said = ReadWholeFile(output);

  // How many frames a recording took, as its last line tells.
  auto taken = [&](const std::string& path) -> std::size_t {
    const std::string line = "recording saved as " + path + " (";
    const std::size_t at = said.find(line);
    return at == std::string::npos ? 0 : std::stoul(said.substr(at + line.size()));
  };
  // The capture's own GIF of count frames shown, from start.
  auto captured = [&](std::size_t start, std::size_t count) {
    const std::string path = directory_ + "/again.gif";
    auto recorder = platform::OpenGifRecorder(path);
    auto& made = std::get<std::unique_ptr<platform::Recorder>>(recorder);
    for (std::size_t n = start; n < start + count; ++n)
      EXPECT_EQ(made->Record(shown[n].pixels, shown[n].palette), "");
    EXPECT_EQ(made->Finish(), "");
    return ReadGif(path);
  };
  auto same = [](const GifAnimation& a, const GifAnimation& b) {
    return std::equal(a.frames.begin(), a.frames.end(), b.frames.begin(), b.frames.end(),
                      [](const GifFrame& x, const GifFrame& y) {
                        return x.pixels == y.pixels && x.colours == y.colours && x.delay == y.delay;
                      });
  };
  for (const std::string& path : {first, second}) {
    const std::optional<GifAnimation> recorded = ReadGif(path);
    ASSERT_TRUE(recorded.has_value()) << path;
    ASSERT_FALSE(recorded->frames.empty()) << path;
    const std::size_t count = taken(path);
    ASSERT_GT(count, 0u) << said;
    // The recording starts at some frame shown; which one is found by trying each that fits.
    bool found = false;
    for (std::size_t start = 0; start + count <= shown.size() && !found; ++start) {
      if (shown[start].pixels != recorded->frames[0].pixels) continue;
      const std::optional<GifAnimation> expected = captured(start, count);
      found = expected && same(*recorded, *expected);
    }
    EXPECT_TRUE(found) << path << " is not the capture of " << count << " frames shown";
  }
  EXPECT_TRUE(said.ends_with("code: QUIRN\npixelkin rulezzz!!\n")) << said;
}

// A signal that ends the program while F9 records, paused or not, waits for the file to be
// finished: the program ends as the signal asks, after the line telling where the recording is.
TEST_F(WindowTest, EndingSignalFinishesTheRecordingFirst) {
  for (const bool paused : {false, true}) {
    const std::string output = directory_ + "/out.txt";
    Process program({ProgramPath("facetor_demo")}, Environment({}), directory_, output);
    const std::string id = FindWindow("facetor_demo");
    ASSERT_FALSE(id.empty()) << Whereabouts(program, output);
    auto press = [&](const std::string& key) { PressKey(id, key); };
    auto titled = [&](const std::string& words) {
      return WaitUntil([&] {
        return X({"xdotool", "getwindowname", id}).out.find(words) != std::string::npos;
      });
    };
    const std::string path = directory_ + "/facetor_demo-000" + (paused ? "2" : "1") + ".gif";
    press("F9");
    ASSERT_TRUE(titled("recording " + path)) << paused;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (paused) {
      press("Pause");
      ASSERT_TRUE(titled("paused"));
    }
    kill(program.Pid(), SIGTERM);
    EXPECT_EQ(program.Wait(seconds(20)), 128 + SIGTERM) << paused;
    const std::string said = ReadWholeFile(output);
    EXPECT_NE(said.find("facetor_demo: recording saved as " + path + " ("), std::string::npos)
        << said;
    const std::optional<GifAnimation> recorded = ReadGif(path);
    ASSERT_TRUE(recorded.has_value()) << paused;
    EXPECT_FALSE(recorded->frames.empty());
  }
}

// A display server that takes the connection and never answers (a frozen forwarded display, a
// stopped compositor): a socket that listens and reads nothing. Asked for a window, the program
// refuses with one line naming the display; choosing for itself, it says the same and goes on to
// the next screen (with no terminal here, none).
TEST(UnansweringDisplayTest, IsOneLineNamingItAndTheNextScreenIsTried) {
  const std::string directory = TempDirectory();
  WriteDemoObjects(directory);
  // A TCP port of X's range, 6000 + the display's number, that nothing else listens on.
  const int tcp = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(tcp, 0);
  int number = 0;
  for (int n = 150; n < 400 && number == 0; ++n) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(6000 + n));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(tcp, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) number = n;
  }
  ASSERT_NE(number, 0);
  ASSERT_EQ(listen(tcp, 8), 0);
  const std::string socketPath = directory + "/wayland-frozen";
  const int local = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(bind(local, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(local, 8), 0);

  const std::string x = "127.0.0.1:" + std::to_string(number);
  struct Case {
    std::string server;
    std::string named;
    std::string display;  // FACETOR_DISPLAY
    int code;
  };
  const std::vector<Case> cases{
      {"DISPLAY=" + x, "the X display " + x, "window", 2},
      {"DISPLAY=" + x, "the X display " + x, "", 0},
      {"WAYLAND_DISPLAY=" + socketPath, "the Wayland compositor at " + socketPath, "window", 2},
      {"WAYLAND_DISPLAY=" + socketPath, "the Wayland compositor at " + socketPath, "", 0},
  };
  // All at once: each waits the whole time a display is given to answer.
  std::vector<std::unique_ptr<Process>> runs;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    runs.push_back(std::make_unique<Process>(
        std::vector<std::string>{ProgramPath("facetor_demo")},
        std::vector<std::string>{cases[k].server, "FACETOR_DISPLAY=" + cases[k].display,
                                 "FACETOR_FRAMES=3", WithoutLeakChecks()},
        directory, directory + "/out" + std::to_string(k) + ".txt"));
  }
  // In a terminal the line stays on the main screen, above the picture in the alternate one;
  // the run is read once the others are.
  PtyRun run({ProgramPath("facetor_demo")},
             {"DISPLAY=" + x, "TERM=xterm-256color", "FACETOR_TERMINAL=blocks", "FACETOR_FRAMES=3",
              WithoutLeakChecks()},
             directory, {});
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    EXPECT_EQ(runs[k]->Wait(seconds(30)), c.code) << c.server << " " << c.display;
    const std::string said = ReadWholeFile(directory + "/out" + std::to_string(k) + ".txt");
    const std::string why = c.named + " does not answer (nothing within " +
                            std::to_string(platform::AnswerWait.count()) + " seconds)";
    EXPECT_EQ(said, c.code == 2 ? "facetor_demo: FACETOR_DISPLAY=window: " + why + "\n"
                                : "facetor_demo: nothing is shown: " + why +
                                      ", and standard output is not a terminal; for a picture, "
                                      "run it with a display or in a terminal that draws\n"
                                      "code: QUIRN\npixelkin rulezzz!!\n")
        << c.server << " " << c.display;
  }
  EXPECT_EQ(run.Wait(seconds(30)), 0);
  const std::string shown = run.Output();
  const std::size_t told = shown.find("facetor_demo: no window: the X display " + x +
                                      " does not answer (nothing within ");
  EXPECT_NE(told, std::string::npos) << shown;
  EXPECT_LT(told, shown.find("\x1b[?1049h")) << shown;
  close(tcp);
  close(local);
}

// An X error against the window is a lost display while the window is open, and none once it is
// being closed: SDL's last requests about a window on its way out may fail harmlessly.
TEST_F(WindowTest, XErrorIsALostDisplayOnlyUntilTheWindowCloses) {
  EXPECT_EXIT(
      {
        platform::WatchX11Display();
        SendToDestroyedWindow(display_);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(platform::DisplayLostExit),
      "the display was lost \\(the window was destroyed\\)");
  EXPECT_EXIT(
      {
        platform::WatchX11Display();
        platform::ExpectX11Closing();
        std::_Exit(SendToDestroyedWindow(display_) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A display that goes away under a running program: the server dies, the client is killed as
// xkill does, or the window is destroyed from outside.
class DisplayLostTest : public WindowTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(DisplayLostTest, EndsWithOneLineAndItsExitCode) {
  XServer server;
  ASSERT_FALSE(server.Name().empty()) << server.State();
  UseServer(server);
  const std::string output = directory_ + "/out.txt";
  const std::string capture = directory_ + "/run.raw";
  Process program({ProgramPath("screen_probe"), "moving"},
                  Environment({"FACETOR_DISPLAY=window", "FACETOR_CAPTURE=" + capture}), "",
                  output);
  const std::string id = FindWindow("screen_probe");
  ASSERT_FALSE(id.empty()) << Whereabouts(program, output);
  ASSERT_TRUE(WaitUntil([&] { return ReadRaw(capture).size() >= 3; }));
  const std::string& how = GetParam();
  if (how == "server") server.End(SIGKILL);
  if (how == "windowkill" || how == "windowclose") X({"xdotool", how, id});
  EXPECT_EQ(program.Wait(seconds(20)), 3);
  const std::string said = ReadWholeFile(output);
  EXPECT_EQ(said.rfind("screen_probe: the display was lost", 0), 0u) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  // The capture holds whole frames only, each one shown.
  EXPECT_EQ(std::filesystem::file_size(capture) % FrameRecordBytes, 0u);
}

INSTANTIATE_TEST_SUITE_P(Ways, DisplayLostTest,
                         ::testing::Values("server", "windowkill", "windowclose"));

}  // namespace
