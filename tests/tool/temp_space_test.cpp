// The runs of the programs that convert and check make keep nothing of theirs on disk: a file
// size limit (`ulimit -f`) far below one whole turn of raw frames fails neither, and a
// temporary file that cannot be written is said to be the disk's, never the model's.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/tool/bounded_run.h"
#include "tests/tool/tool_support.h"

using namespace tool_test;

namespace fs = std::filesystem;

TEST(ToolTempSpaceTest, TheProgramsRunUnderALimitFarBelowTheirFrames) {
  const std::string folder = TempDirectory(), temp = TempDirectory();
  const std::string in = WriteFileIn(folder, "ball.obj", SphereObj(12, 16));
  const std::string out = folder + "/ball.xyz";
  // 100 KiB, as `ulimit -f 100` sets it: one frame of the raw capture is more than half of it.
  constexpr long Limit = 100 << 10;
  const BoundedResult converted = ToolWithin({.arguments = {"convert", in, out},
                                              .environment = {"TMPDIR=" + temp},
                                              .seconds = 120,
                                              .fileSizeLimit = Limit});
  ASSERT_FALSE(converted.timedOut);
  EXPECT_EQ(converted.run.exitCode, 0) << converted.run.err;
  EXPECT_NE(converted.run.out.find("runs in every program"), std::string::npos)
      << converted.run.out;
  ASSERT_TRUE(ReadObjectFile(out).wellFormed);
  const BoundedResult checked = ToolWithin({.arguments = {"check", out},
                                            .environment = {"TMPDIR=" + temp},
                                            .seconds = 120,
                                            .fileSizeLimit = Limit});
  ASSERT_FALSE(checked.timedOut);
  EXPECT_EQ(checked.run.exitCode, 0) << checked.run.out << checked.run.err;
  // Every program ran to its end: no error and no warning, not even a program left out.
  const std::string whole = out + ": no program stops on it\n";
  EXPECT_TRUE(checked.run.out.ends_with(whole)) << checked.run.out;
  EXPECT_EQ(checked.run.out.find(": warning: "), std::string::npos) << checked.run.out;
  EXPECT_TRUE(fs::is_empty(temp)) << "a temporary file is left";
}

TEST(ToolTempSpaceTest, ATemporaryFileThatCannotBeWrittenIsTheDisksFault) {
  const std::string folder = TempDirectory(), temp = TempDirectory();
  const std::string in = WriteFileIn(folder, "ball.obj", SphereObj(12, 16));
  const std::string out = folder + "/ball.xyz";
  // Too little for the converted object file itself.
  const BoundedResult result = ToolWithin({.arguments = {"convert", in, out},
                                           .environment = {"TMPDIR=" + temp},
                                           .seconds = 120,
                                           .fileSizeLimit = 512});
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.run.exitCode, 1);
  const std::string said =
      "facetor_tool convert: cannot write the temporary file " + temp + "/facetor-tool-";
  EXPECT_EQ(result.run.err.rfind(said, 0), 0u) << result.run.err;
  EXPECT_NE(result.run.err.find(".xyz: File too large\n"), std::string::npos) << result.run.err;
  EXPECT_EQ(std::count(result.run.err.begin(), result.run.err.end(), '\n'), 1) << result.run.err;
  EXPECT_FALSE(fs::exists(out));
  EXPECT_TRUE(fs::is_empty(temp)) << "a temporary file is left";
}
