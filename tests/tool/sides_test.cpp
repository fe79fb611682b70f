// facetor_tool convert --sides: open parts written two-sided so that they show from behind,
// closed parts left one-sided, and the reduction leaving room for the back sides.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/tool/tool_support.h"

using namespace tool_test;

TEST(ToolSidesTest, AnOpenSurfaceIsLitFromBothSidesInBothViewersOverAWholeTurn) {
  const std::string in = WriteTempFile(TentObj(), "tent.obj");
  const Converted two = Convert(in);
  ASSERT_EQ(two.run.exitCode, 0) << two.run.err;
  EXPECT_NE(two.run.out.find(two.path + ": two-sided: every face also written reversed on points "
                                        "of its own; runs in every program\n"),
            std::string::npos)
      << two.run.out;
  const ObjectFile file = ReadObjectFile(two.path);
  // The tent's 4 faces and their reversed copies. Its 5 points double as well, because on shared
  // points the normals of front and back would cancel.
  EXPECT_EQ(file.faces.size(), 8u);
  EXPECT_EQ(file.points.size(), 10u) << "the back sides have points of their own";
  // The same tent without back sides is the control: the paintings below then show that it is the
  // reversed faces that fill the frames.
  const Converted one = Convert(in, {"--sides", "one", "--verbose"});
  ASSERT_EQ(one.run.exitCode, 0) << one.run.err;
  EXPECT_NE(one.run.out.find(": open (4 border edges): seen from behind it vanishes;"),
            std::string::npos)
      << one.run.out;
  EXPECT_NE(one.run.out.find("\n  sides: one-sided (--sides one)\n"), std::string::npos)
      << one.run.out;

  for (const char* program : {"facetor", "facetor_flat"}) {
    const std::vector<int> both = PaintedPixelsPerFrame(program, two.path);
    // Stops the test on a wrong count, since the loop below would pass on an empty list without
    // looking at a frame.
    ASSERT_EQ(both.size(), 360u) << program;
    for (std::size_t frame = 0; frame < both.size(); ++frame)
      EXPECT_GT(both[frame], 0) << program << " shows nothing in frame " << frame + 1;
    // One-sided, the surface vanishes whenever it turns its back.
    const std::vector<int> front = PaintedPixelsPerFrame(program, one.path);
    // At least 61 frames must be empty.
    EXPECT_GT(std::count(front.begin(), front.end(), 0), 60) << program;
  }
}

TEST(ToolSidesTest, ClosedPartsStayOneSidedAndTheReductionLeavesRoomForTheBackSides) {
  // Back sides double a cube's 12 triangles and 8 points. Beside the square only the square
  // doubles: 12 + 2 * 2 = 16 faces and 8 + 2 * 4 = 16 points.
  struct Case {
    const char* name;
    std::string obj;
    std::vector<std::string> options;
    std::size_t faces, points;  // exact, or at most with reduced
    bool reduced;
    std::string said;
  } cases[] = {
      {"closed cube",
       CubeObj(),
       {},
       12,
       8,
       false,
       ": closed, every face clockwise seen from outside;"},
      {"closed cube, two asked for",
       CubeObj(),
       {"--sides", "two"},
       24,
       16,
       false,
       ": two-sided: every face also written reversed on points of its own;"},
      // A cube and an open square beside it: only the square's two faces get back sides.
      {"cube and square",
       CubeObj(-2, true),
       {},
       16,
       16,
       false,
       ": 1 closed part clockwise seen from outside; 2 faces two-sided;"},
      {"open bowl of 2280 faces",
       SphereObj(40, 60, false),
       {},
       800,
       700,
       true,
       ": two-sided: every face also written reversed on points of its own;"},
  };
  for (const Case& c : cases) {
    const Converted converted = Convert(WriteTempFile(c.obj, "mesh.obj"), c.options);
    ASSERT_EQ(converted.run.exitCode, 0) << c.name << "\n" << converted.run.err;
    EXPECT_NE(converted.run.out.find(c.said), std::string::npos) << c.name << "\n"
                                                                 << converted.run.out;
    const ObjectFile file = ReadObjectFile(converted.path);
    ASSERT_TRUE(file.wellFormed) << c.name;
    // A reduction is held to a range instead of an exact count. The limits include the back sides,
    // so 800 faces leave at most 400 for the bowl's own front, out of 2280.
    if (c.reduced) {
      EXPECT_LE(file.faces.size(), c.faces) << c.name;
      // Multiplied before dividing, 800 * 3 / 4 is 600. A reduction down to 400 faces would keep
      // the upper limit but fail here, so room left for back sides must also be used.
      EXPECT_GE(file.faces.size(), c.faces * 3 / 4) << c.name;
      EXPECT_LE(file.points.size(), c.points) << c.name;
    } else {
      EXPECT_EQ(file.faces.size(), c.faces) << c.name;
      EXPECT_EQ(file.points.size(), c.points) << c.name;
    }
    // Runs for each case, reduced or not, on the very file whose counts were just compared.
    ExpectShownByThePrograms(converted.path);
  }
}
