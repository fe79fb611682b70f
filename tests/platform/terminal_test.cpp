// The terminal screen under tmux, as a user sees it: the picture fitted at 4:3 in colour, a key
// to end that stays typed-ahead for the shell, and the terminal given back on every way out.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "facts/facts.h"
#include "platform/terminal/terminal_picture.h"
#include "tests/platform/processes.h"
#include "tests/support/run.h"

namespace {

using platform::BeginUpdateSequence;
using platform::EraseSequence;
using std::chrono::seconds;

// A tmux server of the test's own, with one window running a shell script.
class Tmux {
 public:
  Tmux(const std::string& directory, int width, int height, const std::string& script)
      : socket_(directory + "/tmux" + std::to_string(servers_++) + ".sock") {
    Run({"new-session", "-d", "-s", "t", "-x", std::to_string(width), "-y", std::to_string(height),
         "sh " + script});
  }
  ~Tmux() { Run({"kill-server"}); }

  // The pane's lines; with escapes, with the escape sequences of their colours and every cell.
  std::vector<std::string> Lines(bool escapes = false) const {
    std::vector<std::string> args{"capture-pane", "-p", "-t", "t"};
    if (escapes) args.insert(args.end(), {"-e", "-N"});  // -N: the coloured blanks at the end too
    std::istringstream text(Run(args).out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }

  // The pane's text, wrapped lines joined.
  std::string Text() const { return Run({"capture-pane", "-p", "-J", "-t", "t"}).out; }

  std::string Show(const std::string& format) const {
    std::string out = Run({"display-message", "-p", "-t", "t", format}).out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  void Keys(const std::string& keys) const { Run({"send-keys", "-t", "t", keys}); }
  // Copies all the program writes to the pane from now on into the file at path.
  void Record(const std::string& path) const {
    Run({"pipe-pane", "-O", "-t", "t", "cat > " + path});
  }
  void Resize(int width, int height) const {
    Run({"resize-window", "-t", "t", "-x", std::to_string(width), "-y", std::to_string(height)});
  }
  // Resizes the window to width x height and at once back to what it was, in one command.
  void ResizeAndBack(int width, int height, int backWidth, int backHeight) const {
    Run({"resize-window", "-t", "t", "-x", std::to_string(width), "-y", std::to_string(height), ";",
         "resize-window", "-t", "t", "-x", std::to_string(backWidth), "-y",
         std::to_string(backHeight)});
  }

 private:
  CommandResult Run(std::vector<std::string> args) const {
    args.insert(args.begin(), {FindTool("tmux"), "-S", socket_, "-f", "/dev/null"});
    return RunCommand(args);
  }

  inline static int servers_ = 0;  // a fresh server each time: a killed one may linger a while
  std::string socket_;
};

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FindTool("tmux").empty()) GTEST_SKIP() << "tmux is missing";
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::string Path(const std::string& name) const { return directory_ + "/" + name; }

  // A script that runs command as a shell runs it after the shell line settings, keeping the
  // terminal settings from before and after, the exit code, and the first key left typed-ahead.
  std::string Script(const std::string& settings, const std::string& command) const {
    const std::string path = Path("run.sh");
    std::ofstream(path) << "cd " << directory_ << "\n"
                        << "unset DISPLAY WAYLAND_DISPLAY COLORTERM FACETOR_DISPLAY\n"
                        << settings << "\n"
                        << "trap true INT QUIT\n"
                        << "stty -g > before\n"
                        << "sh -c 'echo $$ > pid; exec " << command << "'\n"
                        << "echo $? > rc\n"
                        << "stty -g > after\n"
                        << "stty -icanon min 0 time 5; dd bs=1 count=1 of=key 2>/dev/null\n"
                        << "stty \"$(cat before)\"\n"
                        << "echo done > finished\n"
                        << "exec sleep 600\n";
    return path;
  }

  bool Finished() const { return std::filesystem::exists(Path("finished")); }
  int ExitCode() const { return std::atoi(ReadWholeFile(Path("rc")).c_str()); }

  // Whether the terminal is as it was: settings, main screen, cursor shown.
  void ExpectGivenBack(const Tmux& tmux) const {
    EXPECT_EQ(ReadWholeFile(Path("before")), ReadWholeFile(Path("after")));
    EXPECT_FALSE(ReadWholeFile(Path("before")).empty());
    EXPECT_EQ(tmux.Show("#{alternate_on}"), "0");
    EXPECT_EQ(tmux.Show("#{cursor_flag}"), "1");
  }

  // Whether the pane holds exactly these lines at its top and nothing else.
  static bool Holds(const Tmux& tmux, const std::vector<std::string>& top) {
    std::vector<std::string> lines = tmux.Lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string expected = i < top.size() ? top[i] : "";
      if (lines[i].find_last_not_of(' ') + 1 != expected.size() ||
          lines[i].compare(0, expected.size(), expected) != 0)
        return false;
    }
    return lines.size() >= top.size();
  }

  std::string directory_ = TempDirectory();
};

// The rows of the pane that show the probe's red band, in this colour text.
std::vector<int> PictureRows(const Tmux& tmux, const std::string& red) {
  std::vector<int> rows;
  const std::vector<std::string> lines = tmux.Lines(true);
  for (int row = 0; row < int(lines.size()); ++row) {
    if (lines[row].find(red) != std::string::npos) rows.push_back(row);
  }
  return rows;
}

// The colours each row of the pane shows in its cells, upper and lower halves alike, as their
// colour parameters ("2;255;0;0" for truecolour red), read from a capture with its escapes.
std::vector<std::set<std::string>> ShownColours(const std::vector<std::string>& lines) {
  std::vector<std::set<std::string>> rows;
  std::string foreground, background;  // a capture carries colours from line to line
  for (const std::string& line : lines) {
    std::set<std::string>& shown = rows.emplace_back();
    for (std::size_t i = 0; i < line.size();) {
      if (line.compare(i, 2, "\x1b[") == 0) {
        const std::size_t end = line.find('m', i);
        std::istringstream codes(line.substr(i + 2, end - i - 2));
        for (std::string code; std::getline(codes, code, ';');) {
          if (code == "38" || code == "48") {
            std::string kind, colour, part;
            std::getline(codes, kind, ';');
            colour = kind;
            for (int n = kind == "2" ? 3 : 1; n > 0 && std::getline(codes, part, ';'); --n)
              colour += ";" + part;
            (code == "38" ? foreground : background) = colour;
          } else if (code.empty() || code == "0") {
            foreground = background = "";
          } else if (code == "39") {
            foreground = "";
          } else if (code == "49") {
            background = "";
          }
        }
        i = end + 1;
      } else if (line.compare(i, 3, "\xe2\x96\x80") == 0 ||
                 line.compare(i, 3, "\xe2\x96\x84") == 0) {
        shown.insert({foreground, background});
        i += 3;
      } else {
        shown.insert(background);
        i += (line[i] & 0xc0) == 0xc0 ? 2 : 1;
      }
    }
    shown.erase("");
  }
  return rows;
}

// Whether the probe's picture stands whole in exactly these rows of a truecolour pane: each of
// them shows every band, and no other row shows any.
bool ShowsWholePicture(const Tmux& tmux, const std::vector<int>& rows) {
  const std::set<std::string> bands = {"2;255;0;0",     "2;0;255;0",   "2;0;0;255",
                                       "2;255;255;0",   "2;255;0;255", "2;0;255;255",
                                       "2;255;255;255", "2;85;170;40"};
  std::vector<int> whole, touched;
  const std::vector<std::set<std::string>> shown = ShownColours(tmux.Lines(true));
  for (int row = 0; row < int(shown.size()); ++row) {
    const auto count = std::count_if(bands.begin(), bands.end(), [&](const std::string& band) {
      return shown[row].count(band);
    });
    if (count == std::ssize(bands)) whole.push_back(row);
    if (count > 0) touched.push_back(row);
  }
  return whole == rows && touched == rows;
}

std::vector<int> Range(int from, int to) {
  std::vector<int> rows;
  for (int row = from; row <= to; ++row) rows.push_back(row);
  return rows;
}

TEST_F(TerminalTest, PictureFillsTheTerminalAt4To3InItsColours) {
  struct Case {
    const char* settings;
    const char* red;  // how the band of (63, 0, 0) shows
  };
  // Truecolour where the terminal announces it, else 256 colours (tmux itself has both).
  for (const Case& c : {Case{"export COLORTERM=truecolor", ";2;255;0;0m"},
                        Case{"export TERM=screen; unset TMUX", ";5;196m"},
                        Case{"export COLORTERM=truecolor FACETOR_TERMINAL=chafa", ";2;255;0;0m"},
                        Case{"export TERM=screen FACETOR_TERMINAL=chafa; unset TMUX", ";5;196m"}}) {
    SCOPED_TRACE(c.settings);
    std::filesystem::remove(Path("finished"));
    Tmux tmux(directory_, 100, 40,
              Script(std::string(c.settings) + "; export FACETOR_DISPLAY=terminal",
                     ProgramPath("screen_probe")));
    // 100 columns of cells twice as tall as wide make a picture 38 rows tall, centred.
    EXPECT_TRUE(WaitUntil([&] { return PictureRows(tmux, c.red) == Range(1, 38); }));
    EXPECT_EQ(tmux.Show("#{alternate_on} #{cursor_flag}"), "1 0");
    tmux.Keys("q");
    ASSERT_TRUE(WaitUntil([&] { return Finished(); }));
    EXPECT_EQ(ExitCode(), 0);
    EXPECT_EQ(ReadWholeFile(Path("key")), "q");
    EXPECT_TRUE(Holds(tmux, {"probe done"}));
    ExpectGivenBack(tmux);
  }
}

TEST_F(TerminalTest, ResizedTerminalGetsThePictureFittedAgain) {
  Tmux tmux(
      directory_, 100, 40,
      Script("export COLORTERM=truecolor FACETOR_DISPLAY=terminal", ProgramPath("screen_probe")));
  EXPECT_TRUE(WaitUntil([&] { return ShowsWholePicture(tmux, Range(1, 38)); }));
  tmux.Resize(60, 40);
  // The picture does not change, yet all of it is drawn again in its new place, and nothing of
  // the larger one stays on the screen.
  EXPECT_TRUE(WaitUntil([&] { return ShowsWholePicture(tmux, Range(8, 30)); }));
  tmux.Resize(100, 20);
  // 20 rows at 4:3 are 53 columns wide; the rows are all the terminal's.
  EXPECT_TRUE(WaitUntil([&] { return ShowsWholePicture(tmux, Range(0, 19)); }));
  tmux.Keys("q");
  ASSERT_TRUE(WaitUntil([&] { return Finished(); }));
  EXPECT_EQ(ExitCode(), 0);
}

// A resize and back before the next frame leaves the size as it was, but the terminal may have
// cut what the picture drew meanwhile: the resize itself has the whole picture drawn again,
// erasing first, not the rewrite of every cell some seconds later.
TEST_F(TerminalTest, AResizeAndBackDrawsTheWholePictureAgain) {
  Tmux tmux(
      directory_, 100, 40,
      Script("export COLORTERM=truecolor FACETOR_DISPLAY=terminal", ProgramPath("screen_probe")));
  ASSERT_TRUE(WaitUntil([&] { return ShowsWholePicture(tmux, Range(1, 38)); }));
  tmux.Record(Path("written"));
  tmux.ResizeAndBack(30, 10, 100, 40);
  EXPECT_TRUE(WaitUntil(
      [&] { return ReadWholeFile(Path("written")).find(EraseSequence) != std::string::npos; }));
  EXPECT_TRUE(WaitUntil([&] { return ShowsWholePicture(tmux, Range(1, 38)); }));
  tmux.Keys("q");
  ASSERT_TRUE(WaitUntil([&] { return Finished(); }));
  EXPECT_EQ(ExitCode(), 0);
  ExpectGivenBack(tmux);
}

// A stop (as by Ctrl-Z) gives the terminal back to the shell; the continue takes it again and
// draws the whole picture afresh, though the frame never changed: the first picture text after
// the alternate screen comes back erases the screen, as only a redraw does.
TEST_F(TerminalTest, ContinuedAfterAStopDrawsTheWholePictureAgain) {
  Tmux tmux(
      directory_, 100, 40,
      Script("export COLORTERM=truecolor FACETOR_DISPLAY=terminal", ProgramPath("screen_probe")));
  ASSERT_TRUE(WaitUntil([&] { return ShowsWholePicture(tmux, Range(1, 38)); }));
  const int pid = std::atoi(ReadWholeFile(Path("pid")).c_str());
  ASSERT_GT(pid, 0);
  tmux.Record(Path("written"));
  kill(pid, SIGTSTP);
  EXPECT_TRUE(WaitUntil([&] { return tmux.Show("#{alternate_on} #{cursor_flag}") == "0 1"; }));
  kill(pid, SIGCONT);
  EXPECT_TRUE(WaitUntil([&] {
    return tmux.Show("#{alternate_on}") == "1" && ShowsWholePicture(tmux, Range(1, 38));
  }));
  const std::string written = ReadWholeFile(Path("written"));
  const std::size_t back = written.rfind("\x1b[?1049h");
  ASSERT_NE(back, std::string::npos);
  const std::size_t update = written.find("\x1b[?2026h", back);
  ASSERT_NE(update, std::string::npos);
  EXPECT_EQ(
      written.substr(update + std::size(BeginUpdateSequence) - 1, std::size(EraseSequence) - 1),
      EraseSequence)
      << "the first picture after the continue does not begin by erasing";
  tmux.Keys("q");
  ASSERT_TRUE(WaitUntil([&] { return Finished(); }));
  EXPECT_EQ(ExitCode(), 0);
  ExpectGivenBack(tmux);
}

// The demo as a user starts it in a terminal without a desktop: the terminal is the best screen.
TEST_F(TerminalTest, DemoEndsOnAKeyWithTheCreditsOnAClearedScreen) {
  WriteDemoObjects(directory_);
  Tmux tmux(directory_, 120, 45, Script("export TERM=screen", ProgramPath("facetor_demo")));
  EXPECT_TRUE(WaitUntil([&] {
    const std::vector<std::string> lines = tmux.Lines(true);
    return tmux.Show("#{alternate_on}") == "1" && !lines.empty() &&
           std::any_of(lines.begin(), lines.end(),
                       [](const std::string& line) { return line.find("\x1b[") != line.npos; });
  }));
  tmux.Keys("x");
  ASSERT_TRUE(WaitUntil([&] { return Finished(); }));
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_TRUE(Holds(tmux, {"code: QUIRN", "pixelkin rulezzz!!"}));
  EXPECT_EQ(ReadWholeFile(Path("key")), "x");
  ExpectGivenBack(tmux);
}

TEST_F(TerminalTest, EveryWayOutGivesTheTerminalBack) {
  struct Case {
    const char* what;
    const char* program;
    const char* cube;  // the demo's cube.xyz, none when empty
    const char* settings;
    const char* ending;  // a signal by kill, keys by tmux, or nothing
    int exitCode;
    const char* topLine;  // the first line on the screen, after the screen closed
  };
  const char* square = "POINTS:\r\n-50 -50 0\r\n50 -50 0\r\n50 50 0\r\n\r\nFACES:\r\n1 3 2\r\n\r\n";
  const Case cases[] = {
      {"the loader's message", "facetor_demo", "", "", "", 0, "object file doesn't exist"},
      {"a run-time error stop", "facetor_demo", "POINTS:\r\n1.5 0 0\r\n\r\nFACES:\r\n\r\n", "", "",
       106, "Runtime error 106 at "},
      {"the frame count", "facetor_demo", square, "FACETOR_FRAMES=20", "", 0, "code: QUIRN"},
      {"SIGTERM", "screen_probe", nullptr, "", "TERM", 128 + SIGTERM, nullptr},
      {"SIGHUP", "screen_probe", nullptr, "", "HUP", 128 + SIGHUP, nullptr},
      {"Ctrl-C", "screen_probe", nullptr, "", "C-c", 128 + SIGINT, nullptr},
      {"Ctrl-\\", "screen_probe", nullptr, "", "C-\\", 128 + SIGQUIT, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(Path("finished"));
    std::filesystem::remove(Path("cube.xyz"));
    if (c.cube != nullptr && *c.cube != '\0') {
      WriteDemoObjects(directory_);
      std::ofstream(Path("cube.xyz"), std::ios::binary) << c.cube;
    }
    Tmux tmux(
        directory_, 100, 40,
        Script(std::string("export COLORTERM=truecolor FACETOR_DISPLAY=terminal ") + c.settings,
               ProgramPath(c.program)));
    if (*c.ending != '\0') {
      ASSERT_TRUE(WaitUntil([&] { return PictureRows(tmux, ";2;255;0;0m").size() > 30; }));
      const std::string ending = c.ending;
      if (ending == "TERM" || ending == "HUP") {
        const int pid = std::atoi(ReadWholeFile(Path("pid")).c_str());
        ASSERT_GT(pid, 0);
        kill(pid, ending == "TERM" ? SIGTERM : SIGHUP);
      } else {
        tmux.Keys(ending);
      }
    }
    ASSERT_TRUE(WaitUntil([&] { return Finished(); }));
    EXPECT_EQ(ExitCode(), c.exitCode);
    if (c.topLine != nullptr) {
      const std::vector<std::string> lines = tmux.Lines();
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines[0].rfind(c.topLine, 0), 0u) << lines[0];
    }
    ExpectGivenBack(tmux);
  }
}

// A terminal that says it cannot address its cursor is refused when asked for, and passed over
// for no screen at all when the best one is wanted.
TEST_F(TerminalTest, DumbTerminalIsNoScreen) {
  {
    Tmux tmux(directory_, 100, 40,
              Script("export TERM=dumb FACETOR_DISPLAY=terminal", ProgramPath("screen_probe")));
    ASSERT_TRUE(WaitUntil([&] { return Finished(); }));
    EXPECT_EQ(ExitCode(), 2);
    EXPECT_TRUE(Holds(tmux, {"screen_probe: FACETOR_DISPLAY=terminal: the terminal (TERM=dumb) "
                             "cannot draw pictures"}));
  }
  // Not asked for a terminal, and with no display either: nothing can be shown, which the run
  // says in one line; it keeps the pace of a screen, and one key (no Enter) ends it, unechoed and
  // left for the shell.
  std::filesystem::remove(Path("finished"));
  std::filesystem::remove(Path("pid"));
  const auto start = std::chrono::steady_clock::now();
  Tmux tmux(directory_, 100, 40,
            Script("export TERM=dumb FACETOR_CAPTURE=run.raw", ProgramPath("screen_probe")));
  const std::string line =
      "screen_probe: nothing is shown: no display server (neither DISPLAY nor WAYLAND_DISPLAY is "
      "set), and the terminal (TERM=dumb) cannot draw pictures; for a picture, run it with a "
      "display or in a terminal that draws; any key ends it";
  ASSERT_TRUE(WaitUntil([&] { return tmux.Text().find(line) != std::string::npos; }))
      << tmux.Text();
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::file_size(Path("run.raw")) > 0; }));
  // No more frames than 70 a second since before the program started: a run that ignored the pace
  // would have made thousands by now.
  const auto frames = std::filesystem::file_size(Path("run.raw")) / FrameRecordBytes;
  const std::chrono::duration<double> since = std::chrono::steady_clock::now() - start;
  EXPECT_LE(frames, 70 * since.count() + 2);
  EXPECT_EQ(tmux.Show("#{alternate_on}"), "0");
  tmux.Keys("q");
  ASSERT_TRUE(WaitUntil([&] { return Finished(); }));
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_EQ(ReadWholeFile(Path("key")), "q");
  EXPECT_EQ(tmux.Text().find("q\n"), std::string::npos);  // not echoed
  EXPECT_NE(tmux.Text().find(line + "\nprobe done\n"), std::string::npos) << tmux.Text();
  ExpectGivenBack(tmux);
}

TEST_F(TerminalTest, RequestedTerminalWithoutATerminalIsAOneLineError) {
  WriteDemoObjects(directory_);
  RunResult result = RunProgram({.program = "facetor_demo",
                                 .environment = {"FACETOR_DISPLAY=terminal"},
                                 .directory = directory_});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "facetor_demo: FACETOR_DISPLAY=terminal: standard output is not a terminal\n");
}

}  // namespace
