// facetor_tool view: any mesh on the screen in one step, the program's lines and exit code
// passed through, nothing left behind.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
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

// kill, timeout or a closing session signal the tool alone: the program it shows ends with it
// (nothing is left holding the terminal or spinning) and the temporary file is removed.
TEST(ToolViewTest, ASignalToTheToolEndsTheProgramAndRemovesTheFile) {
  const char* launcher = std::getenv("FACETOR_PROGRAM_LAUNCHER");
  if (launcher != nullptr && *launcher != '\0')
    GTEST_SKIP() << "a signal would reach the launcher, not the tool";
  const std::string in = WriteTempFile(TetrahedronObj(), "tetra.obj");
  const std::string tool = ProgramPath("facetor_tool");
  for (int signal : {SIGTERM, SIGHUP}) {
    const std::string temp = TempDirectory(), capture = TempDirectory() + "/frames.raw";
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    if (child == 0) {
      const int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
      dup2(out[1], 1);
      dup2(out[1], 2);
      close(out[0]);
      close(out[1]);
      setenv("TMPDIR", temp.c_str(), 1);
      setenv("FACETOR_DISPLAY", "headless", 1);
      setenv("FACETOR_FRAMES", "2000000000", 1);
      setenv("FACETOR_CAPTURE", capture.c_str(), 1);
      execl(tool.c_str(), tool.c_str(), "view", in.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    // The program runs once its capture holds a frame.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto captured = [&capture] {
      std::error_code missing;
      const auto size = std::filesystem::file_size(capture, missing);
      return missing ? 0 : size;
    };
    while (captured() < FrameRecordBytes && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GE(captured(), FrameRecordBytes);
    kill(child, signal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal) << status;
    // The output reaches its end only when no process holds it any more: the program is gone.
    char buffer[4096];
    bool ended = false;
    pollfd reader{out[0], POLLIN, 0};
    while (!ended && poll(&reader, 1, 30000) > 0) ended = read(out[0], buffer, sizeof buffer) <= 0;
    close(out[0]);
    EXPECT_TRUE(ended) << "the program outlived the tool";
    EXPECT_TRUE(std::filesystem::is_empty(temp)) << "the temporary object file is removed";
  }
}
