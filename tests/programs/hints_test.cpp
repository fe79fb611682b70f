// The hints on standard error: for each kind of input, what the programs add after their own
// lines, while standard output and the exit code stay what they were.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run.h"

namespace {

const std::string Credits = "code: QUIRN\npixelkin rulezzz!!\n";
const std::string Missing = "object file doesn't exist\n";
const std::string NoObject = "this is no object file\n";
const std::string Square =
    "square\r\nPOINTS:\r\n-50 -50 0\r\n50 -50 0\r\n50 50 0\r\n-50 50 0\r\n\r\nFACES:\r\n1 3 2\r\n"
    "1 4 3\r\n\r\n";
// The same object as Square with LF in place of CR LF, so that the line ends alone decide between
// the credits and a refusal.
const std::string SquareWithLf =
    "square\nPOINTS:\n-50 -50 0\n50 -50 0\n50 50 0\n-50 50 0\n\nFACES:\n1 3 2\n1 4 3\n\n";
const std::string AsciiStl =
    "solid one\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n"
    "   vertex 0 1 0\n  endloop\n endfacet\nendsolid one\n";
const std::string Obj = "# a triangle\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

// An object file of CR LF lines with one point more than facetor's record holds.
std::string TooManyPoints() {
  std::string bytes = "big\r\nPOINTS:\r\n";
  // facetor takes 700 points, so the 701st is the one too many.
  for (int i = 0; i < 701; ++i) bytes += "1 2 3\r\n";
  return bytes + "\r\nFACES:\r\n1 2 3\r\n\r\n";
}

// A binary STL of one triangle: an 80-byte header, the count, one 50-byte record.
std::string BinaryStl() {
  // Blanks keep the header from beginning with "solid", the word an ASCII STL starts with.
  std::string bytes(80, ' ');
  // The count is a little-endian 32-bit 1. The length 4 is given because a plain literal would end
  // at its first zero byte; with it the file has 80 + 4 + 50 = 134 bytes, the size that fits one
  // triangle.
  bytes += std::string("\x01\0\0\0", 4);
  bytes += std::string(50, '\0');
  return bytes;
}

// One run of a program in a folder holding just the files the case needs, with the two streams
// expected from it. The exit code has no field, since the test expects 0 of each case, refusals
// included.
struct HintCase {
  // Names the case in a failure. A kind that starts with "a FIFO" also makes the test create
  // pipe.stl, so rewording that one changes what is run.
  const char* kind;
  const char* program;
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> files;  // made in the run's folder
  std::string out;
  // An empty text demands that nothing at all is written to standard error.
  std::string err;  // {here}: the run's folder, {data}: data/, {demo}: the demo's path
  // For the help texts: only their first lines are compared, so the rest can change without an
  // edit here.
  bool errIsPrefix = false;
};

// The text with each placeholder replaced.
std::string Filled(std::string text, const std::vector<std::pair<std::string, std::string>>& by) {
  // The search starts over after each replacement, which also catches a placeholder used twice, as
  // {data} is in the demo's hints. A value must not contain its own placeholder, or the loop would
  // not end.
  for (const auto& [name, value] : by) {
    for (std::size_t at; (at = text.find(name)) != std::string::npos;)
      text.replace(at, name.size(), value);
  }
  return text;
}

const std::string Version = FACETOR_VERSION;

// The array copies the strings above while it is initialised, in the order of definition, so they
// must stay above it. Several cases hold the limits of a hint. A file really named --help is shown
// as an object, without the usage text. big.obj holds an object file, so its ending earns no mesh
// hint. In suggested commands a name with a blank stands in single quotes, and one with control
// bytes in the shell's $'...' form, so the raw escape byte does not reach the terminal.
const HintCase Cases[] = {
    {"a mesh by its ending",
     "facetor",
     {"model.stl"},
     {{"model.stl", AsciiStl}},
     NoObject,
     "facetor: model.stl is a mesh, not an object file: `facetor_tool view model.stl` shows it\n"
     "facetor: `facetor_tool convert model.stl model.xyz` makes an object file of it\n"},
    {"a binary STL without an ending, in facetor_flat",
     "facetor_flat",
     {"scan"},
     {{"scan", BinaryStl()}},
     NoObject,
     "facetor_flat: scan is a mesh, not an object file: `facetor_tool view --flat scan` shows "
     "it\n"
     "facetor_flat: `facetor_tool convert scan scan.xyz` makes an object file of it\n"},
    {"an OBJ by its lines, a name with a blank",
     "facetor",
     {"my mesh.txt"},
     {{"my mesh.txt", Obj}},
     NoObject,
     "facetor: my mesh.txt is a mesh, not an object file: `facetor_tool view 'my mesh.txt'` "
     "shows it\n"
     "facetor: `facetor_tool convert 'my mesh.txt' 'my mesh.xyz'` makes an object file of it\n"},
    {"a mesh whose name holds control bytes",
     "facetor",
     {"a\x1b[2J.stl"},
     {{"a\x1b[2J.stl", AsciiStl}},
     NoObject,
     "facetor: a\\x1b[2J.stl is a mesh, not an object file: `facetor_tool view $'a\\x1b[2J.stl'` "
     "shows it\n"
     "facetor: `facetor_tool convert $'a\\x1b[2J.stl' $'a\\x1b[2J.xyz'` makes an object file of "
     "it\n"},
    {"an object file with LF line ends",
     "facetor",
     {"square.xyz"},
     {{"square.xyz", SquareWithLf}},
     NoObject,
     "facetor: the lines of square.xyz end with LF alone, and the programs end a line at CR\n"
     "facetor: `facetor_tool convert square.xyz square-cr.xyz` writes it with CR LF line ends\n"},
    {"an argument that looks like an option",
     "facetor",
     {"--flat", "torus.xyz"},
     {},
     Missing,
     "facetor: --flat looks like an option; facetor takes only the object file, and its "
     "settings from the environment (facetor --help)\n"},
    {"--help",
     "facetor",
     {"--help"},
     {},
     Missing,
     "Usage: facetor <file.xyz>\nSpins the object file's object, Gouraud-shaded, until a key "
     "is pressed.\n\nSettings, in the environment:\n  FACETOR_DISPLAY   which "
     "screen shows the frames\n",
     true},
    {"-h", "facetor_flat", {"-h"}, {}, Missing, "Usage: facetor_flat <file.xyz>\n", true},
    {"--version", "facetor", {"--version"}, {}, Missing, "facetor " + Version + "\n"},
    {"--help naming a file", "facetor", {"--help"}, {{"--help", Square}}, Credits, ""},
    {"a missing file", "facetor", {"missing.xyz"}, {}, Missing, ""},
    {"a file that is nothing the programs know",
     "facetor",
     {"notes.txt"},
     {{"notes.txt", "hello\r\n"}},
     NoObject,
     ""},
    {"an object file named as a mesh, refused for its size",
     "facetor",
     {"big.obj"},
     {{"big.obj", TooManyPoints()}},
     "very much points\n",
     ""},
    {"a POINTS: header that no line end follows",
     "facetor",
     {"cut.xyz"},
     {{"cut.xyz", "POINTS:"}},
     NoObject,
     ""},
    {"a FIFO named as a mesh, never read for a hint", "facetor", {"pipe.stl"}, {}, NoObject, ""},
    {"no argument", "facetor", {}, {}, "Usage: facetor <file.xyz>\n", ""},
    {"the demo without its files",
     "facetor_demo",
     {},
     {},
     Missing,
     "facetor_demo: cube.xyz is not in {here}, and the demo reads cube.xyz and thing.xyz from "
     "the current folder\n"
     "facetor_demo: both are in {data}: `cd {data} && {demo}`\n"},
    {"the demo without its second file",
     "facetor_demo",
     {},
     {{"cube.xyz", Square}},
     Missing,
     "facetor_demo: thing.xyz is not in {here}, and the demo reads cube.xyz and thing.xyz from "
     "the current folder\n"
     "facetor_demo: both are in {data}: `cd {data} && {demo}`\n"},
    {"the demo's first file with LF line ends",
     "facetor_demo",
     {},
     {{"cube.xyz", SquareWithLf}, {"thing.xyz", Square}},
     NoObject,
     "facetor_demo: the lines of cube.xyz end with LF alone, and the programs end a line at CR\n"
     "facetor_demo: `facetor_tool convert cube.xyz cube-cr.xyz` writes it with CR LF line "
     "ends\n"},
    {"the demo asked for its help, after its run",
     "facetor_demo",
     {"--help"},
     {{"cube.xyz", Square}, {"thing.xyz", Square}},
     Credits,
     "Usage: facetor_demo\n",
     true},
};

// Builds each case's folder, runs the program in it for one headless frame, and compares standard
// output exactly and standard error after filling in the placeholders.
TEST(HintsTest, EachKindOfInputGetsItsHintAndKeepsItsOutputAndExitCode) {
  for (const HintCase& c : Cases) {
    // Symbolic links are resolved because this path replaces {here}, and the system reports a
    // process's current folder without links.
    const std::string folder = std::filesystem::canonical(TempDirectory()).string();
    for (const auto& [name, bytes] : c.files) WriteFileIn(folder, name, bytes);
    if (std::string(c.kind).starts_with("a FIFO")) {
      // A case's files are only names with bytes, so the FIFO has to be made apart. Nothing writes
      // into it: a program that waited for its contents would not come to an end.
      ASSERT_EQ(mkfifo((folder + "/pipe.stl").c_str(), 0600), 0);
    }
    const RunResult result =
        RunProgram({.program = c.program,
                    .arguments = c.arguments,
                    .environment = {"FACETOR_DISPLAY=headless", "FACETOR_FRAMES=1"},
                    .directory = folder});
    EXPECT_EQ(result.exitCode, 0) << c.kind;
    EXPECT_EQ(result.out, c.out) << c.kind;
    // The path is compared as text, so steps such as "a/../b" are folded to "b" first.
    const std::string demo =
        std::filesystem::path(ProgramPath("facetor_demo")).lexically_normal().string();
    const std::string err =
        Filled(c.err, {{"{here}", folder}, {"{data}", FACETOR_DATA_DIR}, {"{demo}", demo}});
    if (c.errIsPrefix)
      EXPECT_TRUE(result.err.starts_with(err)) << c.kind << ":\n" << result.err;
    else
      EXPECT_EQ(result.err, err) << c.kind;
  }
}

// Reads the help from standard error, where the programs put it; standard output keeps the line
// for a missing file.
TEST(HintsTest, TheHelpListsEverySettingAndTheManual) {
  const RunResult result = RunProgram({.program = "facetor",
                                       .arguments = {"-h"},
                                       .environment = {"FACETOR_DISPLAY=headless"},
                                       .directory = TempDirectory()});
  for (const char* setting :
       {"FACETOR_DISPLAY", "FACETOR_FRAMES", "FACETOR_CAPTURE", "FACETOR_ASPECT", "FACETOR_SCALE",
        "FACETOR_WINDOW", "FACETOR_TERMINAL", "FACETOR_ENGINE_LEVEL"}) {
    // The name heads its entry, its meaning beside it or, for a long name, below it.
    const std::string head = "\n  " + std::string(setting);
    // The blank or line end after the name keeps a longer name that merely begins the same from
    // counting as this setting's entry.
    EXPECT_TRUE(result.err.find(head + " ") != std::string::npos ||
                result.err.find(head + "\n") != std::string::npos)
        << setting;
  }
  EXPECT_NE(result.err.find("man facetor"), std::string::npos);
  // A help of a terminal's width, without Markdown.
  std::size_t widest = 0;
  for (std::size_t at = 0, end; at < result.err.size(); at = end + 1) {
    end = result.err.find('\n', at);
    widest = std::max(widest, end - at);
  }
  // Widths are counted in bytes; 79 leaves the last column of an 80-column terminal free.
  EXPECT_LE(widest, 79u);
  EXPECT_EQ(result.err.find('`'), std::string::npos);
}

}  // namespace
