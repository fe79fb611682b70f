// The three programs, started as a user starts them, in the headless screen.
#include <gtest/gtest.h>

#include "tests/support/run.h"

TEST(ViewerTest, WithoutAnArgumentPrintsOnlyTheUsageLine) {
  for (const char* program : {"facetor", "facetor_flat"}) {
    for (auto arguments : {std::vector<std::string>{}, std::vector<std::string>{""}}) {
      RunResult result = RunProgram({.program = program, .arguments = arguments});
      EXPECT_EQ(result.exitCode, 0);
      EXPECT_EQ(result.out, "Usage: facetor <file.xyz>\n") << program;
    }
  }
}
