// Every kind of bad input, run through the real programs: the one line the user sees and the
// exit code. docs/robustness.md lists the same cases.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "object/object_file.h"
#include "tests/support/files.h"
#include "tests/support/run.h"

namespace {

const std::string CRLF = "\r\n";

// The text of an object file with these point and face lines.
std::string ObjectFile(const std::vector<std::string>& points,
                       const std::vector<std::string>& faces) {
  std::string file = "POINTS:" + CRLF;
  for (const std::string& p : points) file += p + CRLF;
  file += CRLF + "FACES:" + CRLF;
  for (const std::string& f : faces) file += f + CRLF;
  return file + CRLF;
}

// The same line count times.
std::vector<std::string> Lines(const std::string& line, int count) {
  return std::vector<std::string>(static_cast<std::size_t>(count), line);
}

// Puts a backslash before each character that has a meaning in a regular expression, since the
// expected console text is matched as one: "1..700." becomes "1\.\.700\.". In the replacement, $&
// stands for the character found.
std::string Escaped(const std::string& text) {
  return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// What the console must show: exactly these lines.
std::string Shows(const std::string& line) {
  return Escaped(line) + "\n";
}

// A run that ends well prints both lines, so a case expecting Credits is one whose input is
// accepted.
const std::string Credits = Shows("code: QUIRN") + Shows("pixelkin rulezzz!!");

// A run-time error stop inside the named source file, at whichever of its lines.
std::string StopIn(int code, const std::string& source) {
  // Only the line number is left open, so the named source can be edited without touching the
  // tests. For 215 and shading/light.cpp the pattern accepts "Runtime error 215 at
  // shading/light.cpp:" followed by digits and a full stop.
  return "Runtime error " + std::to_string(code) + " at " + Escaped(source) + ":[0-9]+\\.\n";
}

// A run-time error stop while reading the given line of the object file.
std::string StopAtLine(int code, int line) {
  return Shows("Runtime error " + std::to_string(code) + " at line " + std::to_string(line) +
               " of the object file.");
}

// The upper bound is the number of points the program has room for, 700 in facetor and 1200 in
// facetor_flat, and not the number of points in the file.
std::string StopAtIndex(int index, int high) {
  return Shows("Runtime error 201 at index " + std::to_string(index) + " outside 1.." +
               std::to_string(high) + ".");
}

// Missing is passed to the program as it stands. The three below are only markers the test
// compares with, so their texts must differ from the contents of any case's file.
const std::string Missing = "/nonexistent/object.xyz";
const std::string Directory = "<directory>";
const std::string NoArgument = "<none>";
const std::string Fifo = "<a FIFO no program writes into>";

// More than the loader reads of any file.
constexpr off_t BeyondTheLoader = static_cast<off_t>(MaxFileBytes) + 1;

// One run and what it must end with. The test takes the first that applies: path, then zerosTo,
// then file with its markers. A case with a path therefore uses file only as standard input.
struct Case {
  const char* what;
  const char* program;
  std::string file;  // the object file's bytes, or Missing, Directory, NoArgument
  // A regular expression for the whole of standard output, to be built with Shows or the Stop
  // functions so that full stops are escaped.
  std::string console;
  int exitCode;
  // Objects turn from frame to frame, so some stops come only after a number of frames.
  int frames = 3;
  std::string path = "";  // instead of a file of the bytes: this path, the bytes on standard input
  // More than zero also means that file holds real bytes, since the markers are not looked at
  // then.
  off_t zerosTo = 0;      // the bytes followed by zero bytes up to this size
  bool hinted = false;    // a hint follows on standard error (its words: hints_test.cpp)
};

// A small triangle, 4 points, MaxPoints and one more, MaxFaces and one more.
const std::string Triangle = ObjectFile({"-20 -20 0", "20 -20 0", "0 20 0"}, {"1 3 2"});

// The cases come in pairs around a limit where they can. 701 points are refused by facetor and
// accepted by facetor_flat, which in turn refuses 1201. Code 106 is for text that is no whole
// number of 32 bits, and 201 for a number outside its range, such as a coordinate of 32768 or a
// face number outside the point table. A face may name a point the file lacks as long as the table
// has room for it: 3 with two points given, or 701 in facetor_flat, still ends with the credits.
std::vector<Case> Cases() {
  const std::string point = "1 2 3";
  // The later stops depend on the sums made with the points. Three depths of 15000 add up to
  // 45000, beyond the 32767 that 16 bits hold, and sides of 200 and 200 multiply to 40000. A point
  // at depth -300 lies on the eye plane and stops with 200, while the face at -1000, behind the
  // eye, runs through. That same face passes 23 frames and stops in the 24th, so its two cases pin
  // the exact frame.
  return {
      {"no argument", "facetor", NoArgument, Shows("Usage: facetor <file.xyz>"), 0},
      {"missing file", "facetor", Missing, Shows("object file doesn't exist"), 0},
      {"missing file", "facetor_flat", Missing, Shows("object file doesn't exist"), 0},
      {"a directory", "facetor", Directory, Shows("object file doesn't exist"), 0},
      {"empty file", "facetor", "", Shows("this is no object file"), 0},
      {"no headers", "facetor_flat", "a title\r\n1 2 3\r\n", Shows("this is no object file"), 0},
      {"header not exact", "facetor", "POINTS: \r\n1 2 3\r\n\r\nFACES:\r\n\r\n",
       Shows("this is no object file"), 0},
      {"LF-only lines", "facetor", "POINTS:\n1 2 3\n\nFACES:\n1 1 1\n\n",
       Shows("this is no object file"), 0, 3, "", 0, true},
      {"file ends after the points", "facetor", "POINTS:\r\n1 2 3\r\n\r\n",
       Shows("this is no object file"), 0},
      {"701 points", "facetor", ObjectFile(Lines(point, 701), {}), Shows("very much points"), 0},
      {"701 points", "facetor_flat", ObjectFile(Lines(point, 701), {}), Credits, 0},
      {"1201 points", "facetor_flat", ObjectFile(Lines(point, 1201), {}), Shows("very much points"),
       0},
      {"801 faces", "facetor", ObjectFile({point}, Lines("1 1 1", 801)),
       Shows("very much polygons"), 0},
      {"decimal point", "facetor", ObjectFile({"1.5 2 3"}, {}), StopAtLine(106, 2), 106},
      {"letter in a number", "facetor_flat", ObjectFile({point, "1 2 7a"}, {}), StopAtLine(106, 3),
       106},
      {"beyond 32 bits", "facetor", ObjectFile({"99999999999 0 0"}, {}), StopAtLine(106, 2), 106},
      {"faces header right after the points", "facetor",
       "POINTS:\r\n1 2 3\r\nFACES:\r\n1 1 1\r\n\r\n", StopAtLine(106, 3), 106},
      {"coordinate 32768", "facetor", ObjectFile({"0 32768 0"}, {}), StopAtLine(201, 2), 201},
      {"coordinate -32769", "facetor_flat", ObjectFile({"0 0 -32769"}, {}), StopAtLine(201, 2),
       201},
      {"face number -1", "facetor", ObjectFile({point}, {"1 1 -1"}), StopAtLine(201, 5), 201},
      {"face number 32768", "facetor", ObjectFile({point}, {"32768 1 1"}), StopAtLine(201, 5), 201},
      {"face number 0", "facetor", ObjectFile({point}, {"0 1 1"}), StopAtIndex(0, 700), 201},
      {"face number 0", "facetor_flat", ObjectFile({point}, {"1 0 1"}), StopAtIndex(0, 1200), 201},
      {"face number 701", "facetor", ObjectFile({point}, {"1 1 701"}), StopAtIndex(701, 700), 201},
      {"face number 701", "facetor_flat", ObjectFile({point}, {"1 1 701"}), Credits, 0},
      {"face number 1201", "facetor_flat", ObjectFile({point}, {"1201 1 1"}),
       StopAtIndex(1201, 1200), 201},
      {"face number above the point count", "facetor", ObjectFile({point, "5 0 0"}, {"1 2 3"}),
       Credits, 0},
      {"face too large for its normal", "facetor",
       ObjectFile({"0 0 0", "200 0 0", "0 200 0"}, {"1 3 2"}), StopIn(215, "shading/light.cpp"),
       215},
      {"face too large on screen", "facetor",
       ObjectFile({"-80 -80 -150", "80 -80 -150", "0 80 -150"}, {"1 3 2"}),
       StopIn(215, "shading/classify.cpp"), 215},
      {"face too large on screen", "facetor_flat",
       ObjectFile({"-80 -80 -150", "80 -80 -150", "0 80 -150"}, {"1 3 2"}),
       StopIn(215, "shading/classify.cpp"), 215},
      {"face spinning into the eye, frame 23", "facetor",
       ObjectFile({"0 0 -1000", "100 0 -1000", "0 100 -1000"}, {"1 2 3", "1 3 2"}), Credits, 0, 23},
      {"face spinning into the eye, frame 24", "facetor",
       ObjectFile({"0 0 -1000", "100 0 -1000", "0 100 -1000"}, {"1 2 3", "1 3 2"}),
       StopIn(215, "shading/classify.cpp"), 215, 24},
      {"depth sum beyond 16 bits", "facetor",
       ObjectFile({"0 0 15000", "100 0 15000", "0 100 15000"}, {"1 2 3"}),
       StopIn(215, "shading/classify.cpp"), 215},
      {"rotated point beyond 16 bits", "facetor_flat", ObjectFile({"32767 32767 32767"}, {}),
       StopIn(201, "geometry/transform.cpp"), 201},
      {"screen position beyond 16 bits", "facetor", ObjectFile({"200 0 -306"}, {}),
       StopIn(201, "geometry/transform.cpp"), 201},
      {"point on the eye plane", "facetor", ObjectFile({"0 0 -300"}, {}),
       StopIn(200, "geometry/transform.cpp"), 200},
      {"point on the eye plane", "facetor_flat", ObjectFile({"0 0 -300"}, {}),
       StopIn(200, "geometry/transform.cpp"), 200},
      {"point behind the eye", "facetor",
       ObjectFile({"0 0 -1000", "100 0 -1000", "0 100 -1000"}, {"1 2 3", "1 3 2"}), Credits, 0},
      {"endless input", "facetor", "", Shows("this is no object file"), 0, 3, "/dev/zero"},
      {"endless input", "facetor_flat", "", Shows("this is no object file"), 0, 3, "/dev/zero"},
      {"endless line among the faces", "facetor", "POINTS:\r\n1 2 3\r\n\r\nFACES:\r\n1 1 1",
       Shows("this is no object file"), 0, 3, "", BeyondTheLoader},
      {"a FIFO no program writes into", "facetor", "", Shows("this is no object file"), 0, 3, Fifo},
      {"an object file on standard input", "facetor", Triangle, Credits, 0, 3, "/dev/stdin"},
  };
}

}  // namespace

// Turns each case into arguments and standard input, runs the real program headless, and checks
// exit code, standard output and whether standard error is empty. NoArgument falls through all the
// branches and leaves the arguments empty.
TEST(RobustnessTest, EveryBadInputEndsWithItsLineAndExitCode) {
  for (const Case& c : Cases()) {
    std::vector<std::string> arguments;
    std::string input;
    if (c.path == Fifo) {
      const std::string fifo = TempDirectory() + "/fifo.xyz";
      // No writer opens the FIFO, so a program that waited for one would hang here instead of
      // refusing the file.
      ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
      arguments = {fifo};
    } else if (!c.path.empty()) {
      arguments = {c.path};
      // With /dev/stdin as the path, these bytes are what the program reads as its object file.
      input = c.file;
    } else if (c.zerosTo > 0) {
      arguments = {WriteTempFile(c.file)};
      // Growing the file this way fills it with zero bytes without writing them, one byte past
      // MaxFileBytes. No line end follows the last face, so the line runs on to the end of the
      // file.
      ASSERT_EQ(truncate(arguments[0].c_str(), c.zerosTo), 0);
    } else if (c.file == Missing)
      arguments = {Missing};
    else if (c.file == Directory)
      arguments = {TempDirectory()};
    else if (c.file != NoArgument)
      arguments = {WriteTempFile(c.file)};
    RunResult result = RunProgram(
        {.program = c.program,
         .arguments = arguments,
         .environment = {"FACETOR_DISPLAY=headless", "FACETOR_FRAMES=" + std::to_string(c.frames)},
         .input = input});
    EXPECT_EQ(result.exitCode, c.exitCode) << c.what << ", " << c.program << ": " << result.out;
    // regex_match must cover the whole output, so an extra line before or after the expected one
    // fails too.
    EXPECT_TRUE(std::regex_match(result.out, std::regex(c.console)))
        << c.what << ", " << c.program << ": " << result.out;
    // Checks in both directions: a hint that is missing fails like one that is not expected.
    EXPECT_EQ(result.err.empty(), !c.hinted) << c.what << ", " << c.program << ": " << result.err;
  }
}

TEST(RobustnessTest, TheDemoEndsOnABadSecondFileAfterLoadingTheFirst) {
  const std::string directory = TempDirectory();
  WriteFileIn(directory, "cube.xyz", Triangle);
  // LF line ends make this second file a refused one, while cube.xyz beside it is valid.
  WriteFileIn(directory, "thing.xyz", "POINTS:\n1 2 3\n\nFACES:\n\n");
  RunResult refused = RunProgram({.program = "facetor_demo",
                                  .environment = {"FACETOR_DISPLAY=headless", "FACETOR_FRAMES=3"},
                                  .directory = directory});
  EXPECT_EQ(refused.exitCode, 0);
  // The refusal stands alone: the credits are not printed even though the first file was good.
  EXPECT_EQ(refused.out, "this is no object file\n");

  // The demo's placement moves the eye plane: 500 in front of the centre of cube.xyz.
  WriteFileIn(directory, "thing.xyz", Triangle);
  // The second file is valid now, so the stop can only come from this single point, which lies on
  // the demo's eye plane.
  WriteFileIn(directory, "cube.xyz", ObjectFile({"0 0 -500"}, {}));
  RunResult stopped = RunProgram({.program = "facetor_demo",
                                  .environment = {"FACETOR_DISPLAY=headless", "FACETOR_FRAMES=3"},
                                  .directory = directory});
  // After a run-time error the exit code is the error's own number, unlike a refused file, which
  // ends with 0.
  EXPECT_EQ(stopped.exitCode, 200);
  EXPECT_TRUE(std::regex_match(stopped.out, std::regex(StopIn(200, "geometry/transform.cpp"))))
      << stopped.out;
}
