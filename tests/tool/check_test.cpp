// facetor_tool's command line, and check and info on object files broken by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/tool/tool_support.h"

using namespace tool_test;

namespace {

// A file of n points in a row and one face, for the capacity limits.
std::string ManyPoints(int n) {
  std::string text = "row\r\nPOINTS:\r\n";
  // Fifty points to a row keep the coordinates small: the 1201st has i = 1200 and lies at (0, 24,
  // 0). Point 52 has i = 51 and lies at (1, 1, 0), so face 1 2 52 is a real triangle with corners
  // (0, 0), (1, 0) and (1, 1). It needs n to be at least 52.
  for (int i = 0; i < n; ++i)
    text += std::to_string(i % 50) + " " + std::to_string(i / 50) + " 0\r\n";
  return text + "\r\nFACES:\r\n1 2 52\r\n\r\n";
}

// The tetrahedron with n copies of its first face, for the face capacity.
std::string ManyFaces(int n) {
  std::string text = "copies\r\nPOINTS:\r\n40 40 40\r\n-40 -40 40\r\n-40 40 -40\r\n\r\nFACES:\r\n";
  for (int i = 0; i < n; ++i) text += "1 3 2\r\n";
  return text + "\r\n";
}

}  // namespace

TEST(ToolCliTest, HelpGoesToStandardOutputWithExitCodeZero) {
  // Help may be asked for by option or by command, before or after a command's name. In the last
  // entry it also wins over the operand any.xyz, which the test does not create.
  const std::vector<std::vector<std::string>> asks = {{"--help"},
                                                      {"-h"},
                                                      {"help"},
                                                      {"help", "convert"},
                                                      {"convert", "--help"},
                                                      {"check", "-h"},
                                                      {"info", "--help"},
                                                      {"check", "any.xyz", "--help"}};
  for (const auto& ask : asks) {
    const RunResult result = Tool(ask);
    EXPECT_EQ(result.exitCode, 0) << ask[0];
    // rfind with position 0 tries only the start of the text, so this asks whether the output
    // begins with the usage line, not whether it holds it somewhere.
    EXPECT_EQ(result.out.rfind("Usage: facetor_tool", 0), 0u) << ask[0] << ": " << result.out;
    EXPECT_EQ(result.err, "") << ask[0];
  }
  // Help for a command must list that command's own options.
  EXPECT_NE(Tool({"help", "convert"}).out.find("--faces N"), std::string::npos);
  EXPECT_NE(Tool({"help", "check"}).out.find("--flat"), std::string::npos);
}

TEST(ToolCliTest, MistakesInTheCommandLineExitWithTwoAndSayWhat) {
  // Mistakes in the command line give exit code 2, which keeps them apart from the 1 that check
  // gives for a bad object file. Both ends of the --faces range are tried, 0 just below 1 and 801
  // just above 800, and so are both spellings, "--faces 0" and "--faces=801".
  struct Case {
    std::vector<std::string> arguments;
    // A fragment to be found anywhere in standard error, so the wording around it may change
    // without breaking the case.
    std::string said;
  } cases[] = {
      {{}, "a command is missing"},
      {{"frobnicate"}, "unknown command frobnicate"},
      {{"help", "frobnicate"}, "no command frobnicate"},
      {{"convert"}, "IN and OUT.xyz are both needed"},
      {{"convert", "in.obj"}, "IN and OUT.xyz are both needed"},
      {{"convert", "a", "b", "c"}, "only IN and OUT.xyz"},
      {{"convert", "--faces", "0", "in.obj", "out.xyz"},
       "--faces needs a whole number from 1 to 800"},
      {{"convert", "--faces=801", "in.obj", "out.xyz"},
       "--faces needs a whole number from 1 to 800"},
      {{"convert", "--faces", "many", "in.obj", "out.xyz"}, "not \"many\""},
      {{"convert", "in.obj", "out.xyz", "--faces"}, "--faces needs a value"},
      {{"convert", "--up", "w", "in.obj", "out.xyz"}, "--up needs x, y, z"},
      {{"convert", "--radius", "0", "in.obj", "out.xyz"}, "--radius needs a number"},
      {{"convert", "--flat=yes", "in.obj", "out.xyz"}, "--flat takes no value"},
      {{"check"}, "the object file is missing"},
      {{"check", "a.xyz", "b.xyz"}, "one object file at a time"},
      {{"check", "--bogus", "a.xyz"}, "unknown option --bogus"},
      {{"info"}, "the object file is missing"},
  };
  for (const Case& c : cases) {
    const RunResult result = Tool(c.arguments);
    // The first case has no arguments at all, and reading element 0 of an empty vector would be
    // undefined.
    const std::string what = c.arguments.empty() ? "(none)" : c.arguments[0];
    EXPECT_EQ(result.exitCode, 2) << what << ": " << result.err;
    EXPECT_NE(result.err.find(c.said), std::string::npos) << what << ": " << result.err;
    EXPECT_EQ(result.out, "") << what;
  }
}

TEST(ToolCliTest, OptionsMayFollowTheOperandsAndDoubleDashEndsThem) {
  const std::string directory = TempDirectory();
  // The name starts with two dashes, but the full path in dashed starts with a slash. Only a run
  // inside the directory, given the bare name, can make the tool take the file for an option.
  const std::string dashed = WriteFileIn(directory, "--odd.xyz", Tetrahedron());
  const RunResult unknown = RunProgram(
      {.program = "facetor_tool", .arguments = {"check", "--odd.xyz"}, .directory = directory});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_NE(unknown.err.find("unknown option --odd.xyz"), std::string::npos) << unknown.err;
  // Here the option comes after the operand and must still be recognised.
  EXPECT_EQ(Tool({"check", dashed, "--no-run"}).exitCode, 0);
  // After "--" the same bare name is an operand. --no-run has to stand before it, since what
  // follows is no longer read as options.
  const RunResult result = RunProgram({.program = "facetor_tool",
                                       .arguments = {"check", "--no-run", "--", "--odd.xyz"},
                                       .directory = directory});
  EXPECT_EQ(result.exitCode, 0) << result.out;
}

// Each finding of check on a file made to show it: the line it names, and the exit code.
TEST(ToolCheckTest, ReportsEachFindingWithItsLine) {
  struct Case {
    const char* name;
    // The bytes hold just what the finding needs. In "normal beyond 16 bits" face 1 3 2 has P1 =
    // (0, 0, 0), P2 = (0, 200, 0) and P3 = (200, 0, 0), so the product is 200 * 200 = 40000, above
    // 32767. In "one face turned" faces 1 2 4 and 2 4 3 both run from 2 to 4, where neighbours
    // must run a shared edge in opposite directions. In "repeated face" 3 2 1 is 1 3 2 begun at
    // its second corner.
    std::string bytes;
    // --flat limits the verdict to facetor_flat, whose record holds 1200 points instead of 700.
    // The same 701 points therefore give exit code 1 without it and 0 with it. --strict makes
    // warnings count: the open tetrahedron, short of face 2 3 4, leaves edges 3-2, 4-3 and 2-4
    // unmatched and ends with 1 for its three warnings.
    std::vector<std::string> options;
    // 0 when the programs asked about run through, even with warnings; 1 when one of them ends or
    // stops on the file, or when --strict meets a warning.
    int exitCode;
    // Fragments that must each occur in the report, in whatever order. A line end inside one is
    // part of the test: "no program stops on it\n" in the clean case rules out a count of warnings
    // after it.
    std::vector<std::string> said;
  } cases[] = {
      {"clean", Tetrahedron(), {}, 0, {"no program stops on it\n"}},
      {"no headers",
       Crlf({"hello"}),
       {},
       1,
       {":1: error: every program ends with \"this is no object file\": the file ends before a "
        "\"POINTS:\" line"}},
      {"line feeds only",
       "t\nPOINTS:\n1 2 3\n\nFACES:\n1 1 1\n\n",
       {},
       1,
       {"\"this is no object file\"", "its lines end with LF alone",
        " FIXED.xyz rewrites it with CR LF"}},
      {"header last",
       Crlf({"t"}) + "POINTS:",
       {},
       1,
       {":2: error: every program ends with \"this is no object file\": the \"POINTS:\" line is "
        "the last thing in the file"}},
      {"too many points",
       ManyPoints(701),
       {},
       1,
       {":703: error: facetor and facetor_demo end with \"very much points\": more than 700 "
        "points; facetor_flat holds 1200",
        "facetor_flat shows it for 360 frames without an error"}},
      {"too many points for facetor_flat only",
       ManyPoints(701),
       {"--flat"},
       0,
       {"facetor_flat shows it"}},
      {"far too many points",
       ManyPoints(1201),
       {"--flat"},
       1,
       {":1203: error: facetor_flat ends with \"very much points\": more than 1200 points\n"}},
      {"too many faces",
       ManyFaces(801),
       {},
       1,
       {":808: error: every program ends with \"very much polygons\": more than 800 faces"}},
      {"malformed number",
       Crlf({"t", "POINTS:", "1 2 3", "4 1.5 6", "", "FACES:", ""}),
       {},
       1,
       {":4: error: every program stops while loading with \"Runtime error 106 at line 4 of the "
        "object file.\": a coordinate that is not a whole number in \"4 1.5 6\""}},
      {"no empty line after the points",
       Crlf({"t", "POINTS:", "1 2 3", "FACES:", "1 1 1", ""}),
       {},
       1,
       {":4: error:", "106", "the points need an empty line after them"}},
      {"coordinate beyond 16 bits",
       Crlf({"t", "POINTS:", "40000 0 0", "", "FACES:", ""}),
       {},
       1,
       {":3: error: every program stops while loading with \"Runtime error 201 at line 3"}},
      {"face number 0",
       Crlf({"t", "POINTS:", "40 40 40", "-40 -40 40", "-40 40 -40", "", "FACES:", "1 3 2", "1 3 0",
             ""}),
       {},
       1,
       {":9: error: face 2 names point 0, which no record holds: every program stops at start-up "
        "with run-time error 201"}},
      {"face number beyond the points",
       Crlf({"t", "POINTS:", "40 40 40", "-40 -40 40", "-40 40 -40", "", "FACES:", "1 3 2", "1 3 9",
             ""}),
       {},
       0,
       {":9: warning: face 2 names point 9 but the file gives 3 points: in every program the "
        "face's normal takes (0, 0, 0) for it, and that corner is drawn at the top-left pixel"}},
      {"face number beyond the smaller record",
       Crlf({"t", "POINTS:", "40 40 40", "-40 -40 40", "-40 40 -40", "", "FACES:", "1 3 701", ""}),
       {},
       1,
       {":8: error: face 1 names point 701, which no record holds: facetor and facetor_demo stop",
        ":8: warning: face 1 names point 701 but the file gives 3 points: in facetor_flat"}},
      {"face number beyond the smaller record, for facetor_flat",
       Crlf({"t", "POINTS:", "40 40 40", "-40 -40 40", "-40 40 -40", "", "FACES:", "1 3 701", ""}),
       {"--flat"},
       0,
       {":8: warning: face 1 names point 701"}},
      {"unused point",
       Crlf({"t", "POINTS:", "40 40 40", "-40 -40 40", "-40 40 -40", "40 -40 -40", "5 5 5", "",
             "FACES:", "1 3 2", "1 4 3", "1 2 4", "2 3 4", ""}),
       {},
       0,
       {":7: warning: point 5 is in no face"}},
      {"point named twice",
       Crlf({"t", "POINTS:", "40 40 40", "-40 -40 40", "", "FACES:", "1 2 2", ""}),
       {},
       0,
       {":7: warning: face 1 names point 2 twice: it has no area"}},
      {"corners on one line",
       Crlf({"t", "POINTS:", "0 0 0", "10 10 10", "20 20 20", "", "FACES:", "1 2 3", ""}),
       {},
       0,
       {":8: warning: face 1 has its corners on one line"}},
      {"repeated face",
       Crlf({"t", "POINTS:", "40 40 40", "-40 -40 40", "-40 40 -40", "40 -40 -40", "",
             "FACES:", "1 3 2", "1 4 3", "1 2 4", "2 3 4", "3 2 1", ""}),
       {},
       0,
       {":13: warning: face 5 repeats face 1 (line 9)"}},
      {"one face turned",
       Crlf({"t", "POINTS:", "40 40 40", "-40 -40 40", "-40 40 -40", "40 -40 -40", "",
             "FACES:", "1 3 2", "1 4 3", "1 2 4", "2 4 3", ""}),
       {},
       0,
       {":12: warning: face 4 runs edge 2-4 the same way as face 3 (line 11): the winding is "
        "inconsistent there"}},
      {"open",
       Crlf({"t", "POINTS:", "40 40 40", "-40 -40 40", "-40 40 -40", "40 -40 -40", "",
             "FACES:", "1 3 2", "1 4 3", "1 2 4", ""}),
       {},
       0,
       {":9: warning: edge 3-2 of face 1 has no face running it the other way"}},
      {"warnings with --strict",
       Crlf({"t", "POINTS:", "40 40 40", "-40 -40 40", "-40 40 -40", "40 -40 -40", "",
             "FACES:", "1 3 2", "1 4 3", "1 2 4", ""}),
       {"--strict"},
       1,
       {"no program stops on it, 3 warnings"}},
      {"inside out",
       Crlf({"t", "POINTS:", "40 40 40", "-40 -40 40", "-40 40 -40", "40 -40 -40", "",
             "FACES:", "1 2 3", "1 3 4", "1 4 2", "2 4 3", ""}),
       {},
       0,
       {":8: warning: closed but turned inside out (anticlockwise seen from outside): the "
        "programs show the inside"}},
      {"normal beyond 16 bits",
       Crlf({"t", "POINTS:", "0 0 0", "200 0 0", "0 200 0", "", "FACES:", "1 3 2", ""}),
       {},
       1,
       {":8: error: the normal of face 1 leaves 16 bits ((P2 - P1).y * (P3 - P1).x = 40000): "
        "every program stops at start-up with run-time error 215"}},
      {"face too large on the screen",
       Crlf({"t", "POINTS:", "0 0 -150", "170 0 -150", "0 170 -150", "", "FACES:", "1 3 2", ""}),
       {},
       1,
       {":8: error: facetor stops in frame 1 (angles 1, 2, 1) with \"Runtime error 215 at ",
        ":8: error: facetor_flat stops in frame 1", "face 1 is too large on the screen",
        "facetor_demo as cube.xyz shows it for 360 frames without an error"}},
      {"point reaching the eye plane late",
       Crlf({"t", "POINTS:", "10 10 10", "-10 -10 10", "-10 10 -10", "0 0 450", "",
             "FACES:", "1 3 2", ""}),
       {},
       1,
       {":6: error: facetor stops in frame 158 (angles 158, 316, 158) with \"Runtime error 200 at",
        "point 4 lies in the eye plane there"}},
      {"no faces",
       Crlf({"t", "POINTS:", "", "FACES:", ""}),
       {},
       0,
       {":4: warning: the file has no faces"}},
  };
  for (const Case& c : cases) {
    const std::string path = WriteTempFile(c.bytes);
    std::vector<std::string> arguments{"check"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    // The path goes last, after the case's options.
    arguments.push_back(path);
    const RunResult result = Tool(arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.name << "\n" << result.out << result.err;
    for (const std::string& said : c.said)
      EXPECT_NE(result.out.find(said), std::string::npos) << c.name << ": " << said << "\n"
                                                          << result.out;
  }
  // A missing file is exit code 1 here, with the finding on standard output. The viewers print the
  // same words but end with 0.
  const RunResult missing = Tool({"check", "/nonexistent/object.xyz"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.out.find("error: object file doesn't exist"), std::string::npos);
}

TEST(ToolCheckTest, ListsTenFindingsOfAKindUnlessAskedForAll) {
  // Five separate triangles: fifteen open edges.
  std::string text = "confetti\r\nPOINTS:\r\n";
  // Triangle i has corners (20i, 0), (20i, 10) and (20i + 10, 0), all with z = 0. The gap of 10 to
  // the next one means no two triangles share a point, so none of the edges has a partner.
  for (int i = 0; i < 5; ++i) {
    const std::string x = std::to_string(i * 20);
    text += x + " 0 0\r\n" + x + " 10 0\r\n" + std::to_string(i * 20 + 10) + " 0 0\r\n";
  }
  text += "\r\nFACES:\r\n";
  // Triangle i uses points 3i + 1 to 3i + 3, so the last one, with i = 4, names points 13, 14 and
  // 15.
  for (int i = 0; i < 5; ++i)
    text += std::to_string(3 * i + 1) + " " + std::to_string(3 * i + 2) + " " +
            std::to_string(3 * i + 3) + "\r\n";
  const std::string path = WriteTempFile(text + "\r\n");
  auto count = [](const std::string& out, const std::string& what) {
    std::size_t n = 0;
    // find leaves the start of a match in at, and the step of one moves past it; without that step
    // the same match would be found again for ever.
    for (std::size_t at = 0; (at = out.find(what, at)) != std::string::npos; ++at) ++n;
    return n;
  };
  const RunResult some = Tool({"check", "--no-run", path});
  // Ten listed and five in the note below make up the fifteen open edges.
  EXPECT_EQ(count(some.out, "has no face running it the other way"), 10u) << some.out;
  EXPECT_NE(some.out.find("note: 5 more open edges not listed (--all lists them)"),
            std::string::npos)
      << some.out;
  const RunResult all = Tool({"check", "--no-run", "--all", path});
  EXPECT_EQ(count(all.out, "has no face running it the other way"), 15u) << all.out;
  EXPECT_NE(all.out.find("no program stops on it, 15 warnings"), std::string::npos) << all.out;
}

// The frame check names reports must be the frame in which the real program stops.
TEST(ToolCheckTest, TheReportedFrameIsTheOneInWhichTheProgramStops) {
  // The fourth point belongs to no face, yet it is the one that stops the program, in frame 158.
  const std::string late =
      WriteTempFile(Crlf({"t", "POINTS:", "10 10 10", "-10 -10 10", "-10 10 -10", "0 0 450", "",
                          "FACES:", "1 3 2", ""}));
  // One small triangle very far out. It stops the programs at three different frames, which shows
  // that the report follows each program's own motion.
  const std::string far = WriteTempFile(
      Crlf({"t", "POINTS:", "0 0 10730", "6 0 10730", "0 6 10730", "", "FACES:", "1 3 2", ""}));
  struct Case {
    std::string file;
    std::string program;  // "facetor", or the demo's name for the file
    // Counted from 1, and so equal to the smallest FACETOR_FRAMES with which the program stops.
    long frame;
    // The run-time error's number, which is also the program's exit code.
    int code;
  } cases[] = {{late, "facetor", 158, 200},
               {far, "facetor", 46, 201},
               {far, "cube.xyz", 47, 201},
               {far, "thing.xyz", 32, 201}};
  for (const Case& c : cases) {
    const std::string report = Tool({"check", c.file}).out;
    const std::string name = c.program == "facetor" ? "facetor" : "facetor_demo as " + c.program;
    // The blank after the number is part of the search: without it, frame 46 would also be found
    // in "frame 460".
    EXPECT_NE(report.find(name + " stops in frame " + std::to_string(c.frame) + " "),
              std::string::npos)
        << report;
    // Two runs pin the frame down from both sides. For the first case 157 frames must end with
    // exit code 0 and 158 with 200; a stop one frame early fails the first run, and one frame late
    // fails the second.
    for (long frames : {c.frame - 1, c.frame}) {
      RunRequest request{
          .environment = {"FACETOR_DISPLAY=headless", "FACETOR_FRAMES=" + std::to_string(frames)}};
      if (c.program == "facetor") {
        request.program = "facetor";
        request.arguments = {c.file};
      } else {
        request.program = "facetor_demo";
        // The demo needs both files, so the other name gets the plain tetrahedron. A stop can then
        // only come from the object under test.
        request.directory = TempDirectory();
        const std::string bytes = ReadFileBytes(c.file);
        WriteFileIn(request.directory, "cube.xyz", c.program == "cube.xyz" ? bytes : Tetrahedron());
        WriteFileIn(request.directory, "thing.xyz",
                    c.program == "thing.xyz" ? bytes : Tetrahedron());
      }
      EXPECT_EQ(RunProgram(request).exitCode, frames == c.frame ? c.code : 0)
          << c.program << " " << frames;
    }
  }
}

TEST(ToolCheckTest, EveryObjectOfTheGalleryPasses) {
  // Counts the files looked at, since a directory without objects would otherwise pass without a
  // single check.
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(FACETOR_DATA_DIR)) {
    if (entry.path().extension() != ".xyz") continue;
    ++checked;
    const RunResult result = Tool({"check", entry.path().string()});
    EXPECT_EQ(result.exitCode, 0) << entry.path() << "\n" << result.out;
    // Warnings are allowed for these objects; only a finding marked as an error fails them.
    EXPECT_EQ(result.out.find("error:"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("no program stops on it"), std::string::npos) << result.out;
  }
  EXPECT_GE(checked, 2) << "cube.xyz and thing.xyz at least";
}

TEST(ToolInfoTest, ShowsCountsBoundsTheLargestFaceAndWhoShowsIt) {
  const RunResult cube = Tool({"info", std::string(FACETOR_DATA_DIR) + "/cube.xyz"});
  EXPECT_EQ(cube.exitCode, 0) << cube.out;
  for (const char* said :
       {"points: 8 (lines 3 to 10), faces: 12", "bounds: x -50..50", "largest face: face ",
        "facetor: shows it for 360 frames", "facetor_flat: shows it",
        "facetor_demo as cube.xyz: shows it", "facetor_demo as thing.xyz: shows it"})
    EXPECT_NE(cube.out.find(said), std::string::npos) << said << "\n" << cube.out;

  // info describes a file and does not judge it. The same 701 points that make check end with 1
  // give 0 here, with the loader's message shown for facetor and a normal run for facetor_flat.
  const RunResult many = Tool({"info", WriteTempFile(ManyPoints(701))});
  EXPECT_EQ(many.exitCode, 0) << many.out;
  EXPECT_NE(many.out.find("facetor: the loader ends it: \"very much points\""), std::string::npos)
      << many.out;
  EXPECT_NE(many.out.find("facetor_flat: shows it"), std::string::npos) << many.out;

  const RunResult none = Tool({"info", "/nonexistent/object.xyz"});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.out.find("object file doesn't exist"), std::string::npos) << none.out;
}

// A mesh handed to check or info is named as one, with the commands that bring it in, whatever
// its format and name; an object file with LF line ends, or a file that is neither, is not.
TEST(ToolCheckTest, AMeshFileGetsTheWayToViewOrConvertIt) {
  // A binary STL of one triangle: an 80-byte header, the count, and 50 bytes a triangle.
  std::string stl(80, ' ');
  // The explicit length is needed because the count, 1 with its lowest byte first, contains zero
  // bytes at which a plain C string would end. The file comes to 80 + 4 + 50 = 134 bytes.
  stl += std::string("\x01\x00\x00\x00", 4) + std::string(50, '\0');
  const std::string obj = Obj({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}});
  struct Case {
    const char* name;
    std::string bytes;
    // The name the tool gives the format, read from the bytes where they show one: "no ending" is
    // still STL, and "mesh named.xyz" is OBJ in spite of its ending. Only model.fbx is told by its
    // name, and the message says so. An empty file is no mesh even when it is called empty.obj.
    const char* format;  // nullptr: no mesh
  } cases[] = {
      {"model.obj", obj, "Wavefront OBJ"},
      {"model.stl", stl, "STL"},
      {"no ending", stl, "STL"},
      {"ascii.stl",
       "solid t\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n"
       "   vertex 0 1 0\n  endloop\n endfacet\nendsolid t\n",
       "STL"},
      {"model.ply", "ply\nformat ascii 1.0\nelement vertex 0\nend_header\n", "PLY"},
      {"model.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", "OFF"},
      {"model.gltf", "{\"asset\": {\"version\": \"2.0\"}}", "glTF"},
      {"mesh named.xyz", obj, "Wavefront OBJ"},
      {"model.fbx", "\x01\x02 no format shows in these bytes", "FBX, by its name"},
      {"empty.obj", "", nullptr},
      {"lf.xyz", "t\nPOINTS:\n1 2 3\n\nFACES:\n1 1 1\n\n", nullptr},
      {"notes.txt", "hello\n", nullptr},
  };
  for (const Case& c : cases) {
    const std::string path = WriteTempFile(c.bytes, c.name);
    const RunResult check = Tool({"check", path});
    const RunResult info = Tool({"info", path});
    EXPECT_EQ(check.exitCode, 1) << c.name;
    EXPECT_EQ(info.exitCode, 1) << c.name;
    if (c.format == nullptr) {
      EXPECT_EQ(check.out.find("is a mesh"), std::string::npos) << check.out;
      EXPECT_EQ(info.out.find("is a mesh"), std::string::npos) << info.out;
      // The LF advice, in check's finding and on a line of info's, only for an object file.
      const bool lf = c.bytes.find("POINTS") == 2;
      // Only in lf.xyz does POINTS stand at offset 2, right after "t" and its line feed. For
      // empty.obj and notes.txt find gives npos, so lf is false and the advice must be absent.
      EXPECT_EQ(check.out.find("LF alone") != std::string::npos, lf) << check.out;
      EXPECT_EQ(info.out.find("\n  its lines end with LF alone, and only a CR ends a line for the "
                              "loader; facetor_tool convert ") != std::string::npos,
                lf)
          << info.out;
      continue;
    }
    const std::string name(c.name);
    // A path with a blank is expected in single quotes, so that the printed command can be pasted
    // into a shell and still pass it as one word.
    const std::string in = name.find(' ') == std::string::npos ? path : "'" + path + "'";
    // Cuts the ending off the path: four characters for model.obj, none for "no ending", which has
    // no dot. The names in the table hold at most one dot, so the first one found starts the
    // ending.
    std::string out = path.substr(
        0, path.size() - (name.find('.') == std::string::npos ? 0 : name.size() - name.find('.')));
    // Without the added word, the suggested output for "mesh named.xyz" would be the input file
    // itself.
    if (name.ends_with(".xyz")) out += "-converted";
    out = name.find(' ') == std::string::npos ? out + ".xyz" : "'" + out + ".xyz'";
    const std::string what = std::string("this is a mesh (") + c.format + "), not an object file\n";
    const std::string how = "`facetor_tool view " + in + "` shows it, `facetor_tool convert " + in +
                            " " + out + "` makes an object file of it\n";
    EXPECT_EQ(check.out, path + ":1: error: every program ends with \"this is no object file\": " +
                             what + path + ": note: " + how + path + ": 1 error\n")
        << c.name;
    // info gives the same two sentences, indented under the path and without the marks for error
    // and note.
    EXPECT_EQ(info.out, path + "\n  " + what + "  " + how) << c.name;
    EXPECT_EQ(check.err + info.err, "") << c.name;
  }
  // Meant for facetor_flat alone, the commands are facetor_flat's.
  const std::string scan = WriteTempFile(obj, "scan.obj");
  // Drops the four characters of ".obj", which leaves the base name that convert's suggested
  // output is built on.
  const std::string base = scan.substr(0, scan.size() - 4);
  // --flat must be carried over into both suggested commands, view and convert.
  EXPECT_NE(Tool({"check", "--flat", scan})
                .out.find(": note: `facetor_tool view --flat " + scan +
                          "` shows it, `facetor_tool convert --flat " + scan + " " + base +
                          ".xyz` makes"),
            std::string::npos);
}
