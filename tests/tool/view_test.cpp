// facetor_tool view: any mesh on the screen in one step, the program's lines and exit code
// passed through, nothing left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "facts/facts.h"
#include "tests/tool/tool_support.h"

using namespace tool_test;

namespace {

const std::string Credits = "code: QUIRN\npixelkin rulezzz!!\n";

// The tetrahedron as an OBJ file, anticlockwise from outside.
std::string TetrahedronObj() {
  return Obj({{1, 1, 1}, {-1, -1, 1}, {-1, 1, -1}, {1, -1, -1}},
             {{1, 3, 2}, {1, 4, 3}, {1, 2, 4}, {2, 3, 4}});
}

}  // namespace

TEST(ToolViewTest, ShowsTheMeshInTheChosenViewerWithTheUsersSettings) {
  const std::string in = WriteTempFile(TetrahedronObj(), "tetra.obj");
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, {"--gouraud"}, {"--flat"}}) {
    const std::string temp = TempDirectory(), capture = TempDirectory() + "/frames.raw";
    std::vector<std::string> arguments{"view"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(in);
    const RunResult result =
        RunProgram({.program = "facetor_tool",
                    .arguments = arguments,
                    .environment = {"TMPDIR=" + temp, "FACETOR_DISPLAY=headless",
                                    "FACETOR_FRAMES=7", "FACETOR_CAPTURE=" + capture}});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, Credits) << "the program's own lines, and nothing else";
    EXPECT_NE(result.err.find("tetra.obj: 4 faces, 4 points in;"), std::string::npos) << result.err;
    EXPECT_EQ(ReadFileBytes(capture).size(), 7 * FrameRecordBytes);
    EXPECT_TRUE(std::filesystem::is_empty(temp)) << "the temporary object file is removed";
  }
}

TEST(ToolViewTest, PassesTheProgramsRefusalsOnAndConvertsNothingItCannot) {
  const std::string in = WriteTempFile(TetrahedronObj(), "tetra.obj");
  // A setting the program refuses: its line and its exit code.
  const RunResult refused = RunProgram({.program = "facetor_tool",
                                        .arguments = {"view", in},
                                        .environment = {"FACETOR_DISPLAY=nowhere"}});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("FACETOR_DISPLAY"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.out, "");
  // A file that cannot be converted: the tool's own line, and no program runs.
  const RunResult broken = RunProgram({.program = "facetor_tool",
                                       .arguments = {"view", WriteTempFile("nothing\n", "x.obj")},
                                       .environment = {"FACETOR_DISPLAY=headless"}});
  EXPECT_EQ(broken.exitCode, 1);
  EXPECT_NE(broken.err.find("facetor_tool view: cannot convert "), std::string::npos) << broken.err;
  EXPECT_EQ(broken.out, "");
  const RunResult usage = Tool({"view", "--flat", "--gouraud", in});
  EXPECT_EQ(usage.exitCode, 2);
}
