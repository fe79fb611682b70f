// One verdict on a mesh's shape, in the same words from convert, check and info: closed and
// clockwise, open, or two-sided, as convert writes open parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/tool/tool_support.h"

using namespace tool_test;

namespace {

// How often the text occurs in the output.
std::size_t Occurrences(const std::string& out, const std::string& text) {
  // Overlapping matches count too, since each search starts one character after the last hit: "aa"
  // occurs twice in "aaa".
  std::size_t n = 0;
  for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
  return n;
}

// Expects check to say the shape once, in these words, and info to show them.
void ExpectCheckAndInfoSay(const std::string& path, const std::string& words,
                           const std::string& severity, const std::string& name) {
  const RunResult check = Tool({"check", "--no-run", path});
  // The colon before and the newline after pin the words to the end of a message, so a longer
  // verdict that merely starts with them does not match. One said twice fails like one left out.
  EXPECT_EQ(Occurrences(check.out, ": " + severity + ": " + words + "\n"), 1u) << name << "\n"
                                                                               << check.out;
  const RunResult info = Tool({"info", "--no-run", path});
  EXPECT_NE(info.out.find("\n  mesh: " + words + "\n"), std::string::npos) << name << "\n"
                                                                           << info.out;
}

// Two cubes side by side, each closed.
std::string TwoCubes() {
  const std::string left = CubeObj(-2), right = CubeObj(2);
  std::string text = left;
  // A line is found by the newline before it, and the copy runs up to and including its own
  // newline: with newlines at 10 and 20, characters 11 to 20 are taken.
  for (std::size_t at = right.find("\nv "); at != std::string::npos;
       at = right.find("\nv ", at + 1))
    text += right.substr(at + 1, right.find('\n', at + 1) - at);
  for (std::size_t at = right.find("\nf "); at != std::string::npos;
       at = right.find("\nf ", at + 1)) {
    std::string face = "f";
    int v[4];
    // Starts past the newline, the f and the space. The pattern needs four plain indices; with
    // slashes in the face the scan would stop after the first number.
    std::sscanf(right.c_str() + at + 3, "%d %d %d %d", &v[0], &v[1], &v[2], &v[3]);
    // OBJ faces number points from 1 across the whole file, so these indices move past the left
    // cube's 8 points: "f 1 2 3 4" becomes "f 9 10 11 12".
    for (int k : v) face += " " + std::to_string(k + 8);
    text += face + "\n";
  }
  return text;
}

}  // namespace

TEST(ToolShapeTest, ConvertCheckAndInfoGiveOneVerdictOnWhatConvertWrote) {
  struct Case {
    const char* name;
    std::string obj;
    std::vector<std::string> options;
    std::string words;
    bool quiet = true;  // check warns of nothing
  } cases[] = {
      {"closed", CubeObj(), {}, "closed, every face clockwise seen from outside"},
      // Open in the source, closed once the grid welds its cracked corner: no back sides.
      {"closed by the grid",
       CubeObj(0, false, true),
       {},
       "closed, every face clockwise seen from outside"},
      {"two closed parts",
       TwoCubes(),
       {},
       "closed (2 parts), every face clockwise seen from outside"},
      {"open, one-sided",
       TentObj(),
       {"--sides", "one"},
       "open (4 border edges): seen from behind it vanishes",
       false},
      {"open, two-sided",
       TentObj(),
       {},
       "two-sided: every face also written reversed on points of its own"},
      {"closed, two-sided asked for",
       CubeObj(),
       {"--sides", "two"},
       "two-sided: every face also written reversed on points of its own"},
      {"closed beside open",
       CubeObj(-2, true),
       {},
       "1 closed part clockwise seen from outside; 2 faces two-sided"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> options = c.options;
    options.push_back("--no-run");
    const Converted converted = Convert(WriteTempFile(c.obj, "mesh.obj"), options);
    ASSERT_EQ(converted.run.exitCode, 0) << c.name << "\n" << converted.run.err;
    const std::string& summary = converted.run.out;
    // Drops the first line of the summary and compares all the rest, so an extra line fails too.
    // If there were no newline, npos + 1 would wrap to 0 and the full output would be compared.
    EXPECT_EQ(summary.substr(summary.find('\n') + 1),
              converted.path + ": " + c.words + "; not run\n")
        << c.name;
    ExpectCheckAndInfoSay(converted.path, c.words, "note", c.name);
    const RunResult check = Tool({"check", "--no-run", converted.path});
    // Compares two truths, so it checks both ways: a quiet case must have no warning, and the
    // one-sided tent must have at least one.
    EXPECT_EQ(check.out.find("warning:") == std::string::npos, c.quiet) << c.name << "\n"
                                                                        << check.out;
  }
}

TEST(ToolShapeTest, CheckAndInfoSayTheSameOfAFileTypedByHand) {
  // A tetrahedron's points, with a fifth above them, and faces.
  auto file = [](const std::vector<std::string>& faces, bool fifth = false) {
    std::string text = "t\r\nPOINTS:\r\n40 40 40\r\n-40 -40 40\r\n-40 40 -40\r\n40 -40 -40\r\n";
    if (fifth) text += "0 0 90\r\n";
    text += "\r\nFACES:\r\n";
    for (const std::string& face : faces) text += face + "\r\n";
    return text + "\r\n";
  };
  // Neighbouring faces agree when they run their shared edge in opposite directions. In the turned
  // case face 3 (1 2 4) and face 4 (2 4 3) both go from 2 to 4, and face 4 clashes likewise with
  // faces 1 and 2, hence 3 edges.
  struct Case {
    const char* name;
    std::string bytes;
    std::string severity;
    std::string words;
    std::string finding;  // the warning that says where, or empty
  } cases[] = {
      {"inside out", file({"1 2 3", "1 3 4", "1 4 2", "2 4 3"}), "warning",
       "closed but turned inside out (anticlockwise seen from outside): the programs show the "
       "inside",
       ""},
      {"one face turned", file({"1 3 2", "1 4 3", "1 2 4", "2 4 3"}), "note",
       "1 part wound inconsistently at 3 edges",
       ":12: warning: face 4 runs edge 2-4 the same way as face 3 (line 11)"},
      {"a face reversed on the same points", file({"1 3 2", "1 4 3", "1 2 4", "2 3 4", "1 2 3"}),
       "note",
       "1 open part (3 border edges) that vanish seen from behind; 1 face two-sided, 1 on the "
       "same points",
       ":13: warning: face 5 is face 1 (line 9) reversed on the same points: facetor's vertex "
       "normals cancel there"},
      // A face on edge 1-2 beside the two of the tetrahedron.
      {"a fin", file({"1 3 2", "1 4 3", "1 2 4", "2 3 4", "1 2 5"}, true), "note",
       "open (2 border edges): seen from behind it vanishes",
       ":14: warning: edge 1-2 of face 5 is shared by 3 faces, which cannot all pair up"},
  };
  for (const Case& c : cases) {
    const std::string path = WriteTempFile(c.bytes);
    ExpectCheckAndInfoSay(path, c.words, c.severity, c.name);
    // The inside-out faces all agree with one another, so that case has no single place to name.
    if (!c.finding.empty()) {
      const RunResult check = Tool({"check", "--no-run", path});
      EXPECT_NE(check.out.find(c.finding), std::string::npos) << c.name << "\n" << check.out;
    }
  }
}
