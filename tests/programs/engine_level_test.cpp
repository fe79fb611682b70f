// FACETOR_ENGINE_LEVEL: the suite run at a level (ctest's level-NAME labels) skips where the
// programs lack it; a level is taken or refused like every other setting.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/files.h"
#include "tests/support/run.h"

namespace {

// What a program says of a level it knows but the processor running it lacks.
constexpr const char* Lacking = " is not a level this processor has (use ";

// Ends the test program before its tests, with the exit code ctest reads as skipped
// (SkippedExitCode, tests/CMakeLists.txt), when the suite runs at a level the programs lack as
// they are started here (through FACETOR_PROGRAM_LAUNCHER too): the level is asked of the
// programs themselves, which may run on another processor than this test.
class AtTheSuitesLevel : public testing::Environment {
 public:
  void SetUp() override {
    const char* level = std::getenv("FACETOR_ENGINE_LEVEL");
    if (level == nullptr) return;
    const RunResult probe = RunProgram({.program = "facetor"});
    if (probe.exitCode != 2 || probe.err.find(Lacking) == std::string::npos) return;
    std::printf("skipped: the programs lack the engine level %s\n", level);
    std::fflush(stdout);
    std::_Exit(SkippedExitCode);
  }

 private:
  static constexpr int SkippedExitCode = 77;
};

[[maybe_unused]] testing::Environment* const atTheSuitesLevel =
    testing::AddGlobalTestEnvironment(new AtTheSuitesLevel);

// The small square the viewers show.
const std::string Square =
    "POINTS:\r\n-50 -50 0\r\n50 -50 0\r\n50 50 0\r\n-50 50 0\r\n\r\nFACES:\r\n1 3 2\r\n1 4 "
    "3\r\n\r\n";

TEST(EngineLevelTest, EveryLevelRunsOrIsRefusedAsOneThisProcessorLacks) {
  const std::string square = WriteTempFile(Square);
  const std::string credits = "code: QUIRN\npixelkin rulezzz!!\n";
  for (const char* level : {"plain", "portable", "sse2", "avx2", "avx512"}) {
    const std::string setting = std::string("FACETOR_ENGINE_LEVEL=") + level;
    const RunResult result =
        RunProgram({.program = "facetor_flat",
                    .arguments = {square},
                    .environment = {"FACETOR_DISPLAY=headless", "FACETOR_FRAMES=2", setting}});
    if (result.exitCode == 0) {
      EXPECT_EQ(result.out, credits) << level;
      EXPECT_EQ(result.err, "") << level;
      continue;
    }
    // Plain and portable are there on every target.
    EXPECT_NE(std::string(level), "plain");
    EXPECT_NE(std::string(level), "portable");
    EXPECT_EQ(result.exitCode, 2) << level;
    EXPECT_EQ(result.out, "") << level;
    EXPECT_TRUE(result.err.starts_with("facetor_flat: " + setting + Lacking)) << result.err;
  }
}

TEST(EngineLevelTest, AValueThatIsNoLevelIsRefusedWithTheLevelsThereAre) {
  const std::string square = WriteTempFile(Square);
  for (const char* value : {"fast", "PLAIN", "sse2 ", "avx-512"}) {
    const RunResult result =
        RunProgram({.program = "facetor",
                    .arguments = {square},
                    .environment = {std::string("FACETOR_ENGINE_LEVEL=") + value}});
    EXPECT_EQ(result.exitCode, 2) << value;
    EXPECT_EQ(result.out, "") << value;
    EXPECT_EQ(result.err, std::string("facetor: FACETOR_ENGINE_LEVEL=") + value +
                              " is not an engine level (use plain, portable, sse2, avx2 or "
                              "avx512)\n");
  }
}

}  // namespace
