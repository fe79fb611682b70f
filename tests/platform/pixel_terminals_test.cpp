// The pixel pictures as terminals meet them: which picture the program takes from the terminal's
// name and answers (none, late, or keys among them), the terminal given back with the image
// deleted on every way out, and the picture itself in a real xterm and kitty under Xvfb.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "platform/terminal/kitty_picture.h"
#include "tests/platform/decode.h"
#include "tests/platform/pixel_decode.h"
#include "tests/platform/probe_pattern.h"
#include "tests/platform/processes.h"
#include "tests/platform/pty_run.h"
#include "tests/platform/x_server.h"
#include "tests/support/run.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr char Questions[] = "\x1b[c";  // the last of the questions
constexpr char SixelStart[] = "\x1bP0;1;0q";
constexpr char KittyStart[] = "\x1b_Ga=T";
// The half blocks' first colour of the probe's red band, in truecolour or 256 colours.
constexpr char BlocksRed[] = ";2;255;0;0m";
constexpr char BlocksRed256[] = ";5;196m";
constexpr char LeaveAlternate[] = "\x1b[?1049l";

// Whether the process has a handler for the signal, as its /proc status tells.
bool CatchesSignal(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("SigCgt:"))
      return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
  }
  return false;
}

// The picture the output shows: the first of the three kinds it holds.
std::string PictureIn(const std::string& output) {
  const std::size_t sixel = output.find(SixelStart), kitty = output.find(KittyStart),
                    blocks = std::min(output.find(BlocksRed), output.find(BlocksRed256));
  const std::size_t first = std::min({sixel, kitty, blocks});
  if (first == std::string::npos) return "none";
  return first == sixel ? "sixel" : first == kitty ? "kitty" : "blocks";
}

TEST(PixelDetectionTest, TheTerminalsNameAndAnswersChooseThePicture) {
  struct Case {
    const char* what;
    std::vector<std::string> environment;
    const char* answer;  // nullptr: no answer at all
    int answerAfterMs;   // past the program's timeout: a late answer
    bool asked;
    const char* picture;
    const char* left = "q";  // what stays in the input after the key
  };
  const Case cases[] = {
      {"kitty by name", {"TERM=xterm-kitty"}, "\x1b[?62;c", 0, true, "kitty"},
      {"kitty by answer",
       {"TERM=xterm-256color"},
       "\x1b_Gi=31;OK\x1b\\\x1b[?62;c",
       0,
       true,
       "kitty"},
      {"sixel by attribute 4", {"TERM=xterm-256color"}, "\x1b[?63;1;2;4;6c", 0, true, "sixel"},
      {"sixel by name", {"TERM=foot"}, "\x1b[?62c", 0, true, "sixel"},
      {"sixel by program",
       {"TERM=xterm-256color", "TERM_PROGRAM=WezTerm"},
       "\x1b[?62c",
       0,
       true,
       "sixel"},
      {"neither", {"TERM=xterm-256color"}, "\x1b[?62;22c", 0, true, "blocks"},
      // Answers may still come: the key is taken with them.
      {"no answer", {"TERM=xterm-256color"}, nullptr, 0, true, "blocks", ""},
      {"a late answer", {"TERM=xterm-256color"}, "\x1b[?63;4c", 900, true, "blocks"},
      {"tmux",
       {"TERM=xterm-256color", "TMUX=/tmp/tmux-0/default,1,0"},
       nullptr,
       0,
       false,
       "blocks"},
      {"screen", {"TERM=screen"}, nullptr, 0, false, "blocks"},
      {"the Linux console", {"TERM=linux"}, nullptr, 0, false, "blocks"},
      {"sixel asked for in tmux",
       {"TERM=screen", "FACETOR_TERMINAL=sixel"},
       "\x1b[?62c",
       0,
       true,
       "sixel"},
      {"blocks asked for",
       {"TERM=xterm-kitty", "FACETOR_TERMINAL=blocks"},
       nullptr,
       0,
       false,
       "blocks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> environment = c.environment;
    environment.push_back("FACETOR_DISPLAY=terminal");
    PtyRun run({ProgramPath("screen_probe")}, environment, "", {100, 41, 800, 656});
    if (c.asked) {
      ASSERT_TRUE(run.ReadUntil(Questions, seconds(20)));
      if (c.answer != nullptr) {
        if (c.answerAfterMs > 0) {
          // The picture comes first, then the answer, which must not end the program as a key.
          ASSERT_TRUE(run.ReadUntil(BlocksRed, seconds(20)));
          run.ReadFor(milliseconds(c.answerAfterMs));
        }
        run.Type(c.answer);
      }
    }
    EXPECT_TRUE(WaitUntil([&] {
      run.ReadFor(milliseconds(50));
      return PictureIn(run.Output()) != "none";
    }));
    EXPECT_EQ(PictureIn(run.Output()), c.picture);
    EXPECT_EQ(run.Output().find(Questions) != std::string::npos, c.asked);
    EXPECT_EQ(run.Wait(milliseconds(0)), -1) << "an answer was taken for a key";
    run.Type("q");
    ASSERT_EQ(run.Wait(seconds(20)), 0);
    EXPECT_EQ(run.LeftInInput(), c.left) << "the key stays for the shell, and only the key";
  }
}

// Keys typed while the terminal answers end the program as any key does.
TEST(PixelDetectionTest, AKeyAmongTheAnswersIsAKey) {
  PtyRun run({ProgramPath("screen_probe")}, {"TERM=xterm-256color", "FACETOR_DISPLAY=terminal"}, "",
             {100, 41, 800, 656});
  ASSERT_TRUE(run.ReadUntil(Questions, seconds(20)));
  run.Type("x\x1b[?63;4c");
  EXPECT_EQ(run.Wait(seconds(20)), 0);
  EXPECT_NE(run.Output().find("probe done"), std::string::npos);
}

TEST(PixelRestoreTest, EveryWayOutDeletesTheImageAndGivesTheTerminalBack) {
  struct Case {
    const char* what;
    const char* program;
    std::vector<std::string> settings;
    const char* ending;  // a signal, keys, or nothing
    int exitCode;
  };
  const Case cases[] = {
      {"a key", "screen_probe", {}, "q", 0},
      {"the frame count", "screen_probe", {"FACETOR_FRAMES=20"}, "", 0},
      {"SIGTERM", "screen_probe", {}, "TERM", 128 + SIGTERM},
      {"SIGHUP", "screen_probe", {}, "HUP", 128 + SIGHUP},
      {"Ctrl-C", "screen_probe", {}, "\x03", 128 + SIGINT},
      {"Ctrl-\\", "screen_probe", {}, "\x1c", 128 + SIGQUIT},
      {"a run-time error stop", "facetor", {}, "", 106},
  };
  const std::string directory = TempDirectory();
  const std::string bad = directory + "/bad.xyz";
  std::ofstream(bad, std::ios::binary) << "POINTS:\r\n1.5 0 0\r\n\r\nFACES:\r\n\r\n";
  for (const char* drawing : {"kitty", "sixel"}) {
    const std::string end = std::string(drawing) == "kitty"
                                ? std::string(platform::KittyDeleteSequence)
                                : std::string("\x1b[?1070h\x1b[?1;3;16S");
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(drawing) + ", " + c.what);
      std::vector<std::string> settings = c.settings;
      settings.insert(settings.end(), {"TERM=xterm-256color", "FACETOR_DISPLAY=terminal",
                                       std::string("FACETOR_TERMINAL=") + drawing});
      std::vector<std::string> argv{ProgramPath(c.program)};
      if (std::string(c.program) == "facetor") argv.push_back(bad);
      PtyRun run(argv, settings, directory, {100, 41, 800, 656});
      const std::string before = run.Settings();
      ASSERT_TRUE(run.ReadUntil(Questions, seconds(20)));
      run.Type("\x1b[?1070;1$y\x1b[?1;0;16S\x1b[?63;4c");
      const std::string ending = c.ending;
      if (!ending.empty()) {
        ASSERT_TRUE(
            run.ReadUntil(drawing == std::string("kitty") ? KittyStart : SixelStart, seconds(20)));
        if (ending == "TERM" || ending == "HUP")
          kill(run.Pid(), ending == "TERM" ? SIGTERM : SIGHUP);
        else
          run.Type(ending);
      }
      ASSERT_EQ(run.Wait(seconds(20)), c.exitCode);
      const std::string& output = run.Output();
      const std::size_t left = output.rfind(LeaveAlternate);
      ASSERT_NE(left, std::string::npos);
      // The picture's end comes before the main screen, after everything the picture wrote.
      const std::size_t ended = output.rfind(end, left);
      ASSERT_NE(ended, std::string::npos);
      EXPECT_EQ(output.find(drawing == std::string("kitty") ? KittyStart : SixelStart, ended),
                std::string::npos);
      EXPECT_EQ(run.Settings(), before);
    }
  }
}

// A stop gives the terminal back with the image deleted; the continue draws it again whole, with
// the terminal's settings made again.
TEST(PixelRestoreTest, StopDeletesAndContinueDrawsAgain) {
  PtyRun run({ProgramPath("screen_probe")},
             {"TERM=xterm-256color", "FACETOR_DISPLAY=terminal", "FACETOR_TERMINAL=kitty"}, "",
             {100, 41, 800, 656});
  ASSERT_TRUE(run.ReadUntil(KittyStart, seconds(20)));
  kill(run.Pid(), SIGTSTP);
  ASSERT_TRUE(
      run.ReadUntil(std::string(platform::KittyDeleteSequence) + "\x1b[?2026l", seconds(20)));
  const std::size_t stopped = run.Output().size();
  // The continue only once the stop's handler is through, its own handler for the stop reset:
  // on the test's terminal, which has no shell, the stop itself never comes.
  ASSERT_TRUE(WaitUntil([&] { return !CatchesSignal(run.Pid(), SIGTSTP); }));
  kill(run.Pid(), SIGCONT);
  ASSERT_TRUE(WaitUntil([&] {
    run.ReadFor(milliseconds(50));
    return run.Output().find(KittyStart, stopped) != std::string::npos;
  }));
  run.Type("q");
  EXPECT_EQ(run.Wait(seconds(20)), 0);
}

// Real terminals under an X server of the test's own.
class PixelScreenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (FindTool("import").empty()) return;
    server_ = std::make_unique<XServer>();
  }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    if (!server_ || server_->Name().empty())
      GTEST_SKIP() << "Xvfb or ImageMagick's import is missing, or Xvfb did not start";
  }

  // The whole screen.
  std::optional<Screenshot> Shoot() const {
    const std::string path = directory_ + "/shot.ppm";
    if (RunCommand({FindTool("timeout"), "5", FindTool("import"), "-window", "root", "-depth", "8",
                    "ppm:" + path},
                   {"DISPLAY=" + server_->Name()})
            .exitCode != 0)
      return std::nullopt;
    return ReadPpm(path);
  }

  // Whether the shot shows the probe's frame enlarged by whole factors (found from its first,
  // red band) in its colours within tolerance; says where and how large in found.
  static bool ShowsProbe(const Screenshot& shot, int tolerance, std::string& found) {
    const platform::PaletteBytes palette = ProbePalette();
    auto red = [&](int x, int y) {
      const std::uint8_t* p = shot.At(x, y);
      return p[0] >= 255 - tolerance && p[1] <= tolerance && p[2] <= tolerance;
    };
    for (int y = 0; y < shot.height; ++y) {
      for (int x = 0; x < shot.width; ++x) {
        if (!red(x, y)) continue;
        int width = 0, height = 0;
        while (x + width < shot.width && red(x + width, y)) ++width;
        while (y + height < shot.height && red(x, y + height)) ++height;
        const int across = width / ProbeBandWidth, down = height / (platform::FrameHeight / 2);
        found = std::to_string(across) + "x" + std::to_string(down) + " at " + std::to_string(x) +
                "," + std::to_string(y);
        return across >= 1 && down >= 1 && width == across * ProbeBandWidth &&
               height == down * platform::FrameHeight / 2 &&
               ShowsFrameAt(shot.rgb, shot.width, x, y, across, down, ProbeFrame(), palette,
                            tolerance);
      }
    }
    found = "no red";
    return false;
  }

  // Runs the probe in the terminal started by argv until a shot shows its frame exactly.
  void ExpectProbeShown(std::vector<std::string> argv, int tolerance) {
    if (FindTool(argv[0]).empty()) GTEST_SKIP() << argv[0] << " is missing";
    argv[0] = FindTool(argv[0]);
    argv.insert(argv.end(), {"-e", ProgramPath("screen_probe")});
    Process terminal(argv, {"DISPLAY=" + server_->Name(), "FACETOR_DISPLAY=terminal"}, "",
                     directory_ + "/terminal.log");
    std::string found;
    const bool shown = WaitUntil([&] {
      auto shot = Shoot();
      return shot && ShowsProbe(*shot, tolerance, found);
    });
    if (!shown && !terminal.Running())
      GTEST_SKIP() << argv[0] << " did not start: " << ReadWholeFile(directory_ + "/terminal.log");
    EXPECT_TRUE(shown) << "last seen: " << found;
    RecordProperty("shown", found);
  }

  inline static std::unique_ptr<XServer> server_;
  std::string directory_ = TempDirectory();
};

// xterm as a VT340 says sixel only in its device attributes: the program finds it by asking.
TEST_F(PixelScreenTest, XtermShowsTheExactFrameInSixels) {
  // Sixel colours are per cent, within 2 of the 8-bit colour.
  ExpectProbeShown({"xterm", "-ti", "vt340", "-geometry", "120x40"}, 2);
}

// kitty names itself in TERM; its picture is the PNG's colours exactly.
TEST_F(PixelScreenTest, KittyShowsTheExactFrame) {
  ExpectProbeShown({"kitty", "--config", "NONE", "-o", "initial_window_width=1000", "-o",
                    "initial_window_height=800", "-o", "remember_window_size=no"},
                   0);
}

}  // namespace
