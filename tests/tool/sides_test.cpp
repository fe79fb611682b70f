// facetor_tool convert --sides: open parts written two-sided so that they show from behind,
// closed parts left one-sided, and the reduction leaving room for the back sides.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/tool/tool_support.h"

using namespace tool_test;

namespace {

// An open square with its middle raised a little, facing the source's viewer on +z: never
// seen exactly edge-on, so a frame without a painted pixel is one that shows its back.
std::string TentObj() {
  return Obj({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {0, 0, 0.25}},
             {{1, 2, 5}, {2, 3, 5}, {3, 4, 5}, {4, 1, 5}});
}

// A closed cube, anticlockwise seen from outside as the mesh formats have it, shifted by dx;
// with a square beside it, an open part in the same file.
std::string CubeObj(double dx = 0, bool square = false) {
  std::vector<std::array<double, 3>> points;
  for (int i = 0; i < 8; ++i)
    points.push_back({(i & 1 ? 1 : -1) + dx, i & 2 ? 1. : -1., i & 4 ? 1. : -1.});
  std::vector<std::vector<int>> faces{{1, 3, 4, 2}, {5, 6, 8, 7}, {1, 2, 6, 5},
                                      {3, 7, 8, 4}, {1, 5, 7, 3}, {2, 4, 8, 6}};
  if (square) {
    points.insert(points.end(), {{1, -1, 0}, {3, -1, 0}, {3, 1, 0}, {1, 1, 0}});
    faces.push_back({9, 10, 11, 12});
  }
  return Obj(points, faces);
}

}  // namespace

TEST(ToolSidesTest, AnOpenSurfaceIsLitFromBothSidesInBothViewersOverAWholeTurn) {
  const std::string in = WriteTempFile(TentObj(), "tent.obj");
  const Converted two = Convert(in);
  ASSERT_EQ(two.run.exitCode, 0) << two.run.err;
  EXPECT_NE(two.run.out.find("; two-sided: 4 faces of open parts"), std::string::npos)
      << two.run.out;
  const ObjectFile file = ReadObjectFile(two.path);
  EXPECT_EQ(file.faces.size(), 8u);
  EXPECT_EQ(file.points.size(), 10u) << "the back sides have points of their own";
  const Converted one = Convert(in, {"--sides", "one"});
  ASSERT_EQ(one.run.exitCode, 0) << one.run.err;
  EXPECT_NE(one.run.out.find("; one-sided (--sides one)"), std::string::npos) << one.run.out;

  for (const char* program : {"facetor", "facetor_flat"}) {
    const std::vector<int> both = PaintedPixelsPerFrame(program, two.path);
    ASSERT_EQ(both.size(), 360u) << program;
    for (std::size_t frame = 0; frame < both.size(); ++frame)
      EXPECT_GT(both[frame], 0) << program << " shows nothing in frame " << frame + 1;
    // One-sided, the surface vanishes whenever it turns its back.
    const std::vector<int> front = PaintedPixelsPerFrame(program, one.path);
    EXPECT_GT(std::count(front.begin(), front.end(), 0), 60) << program;
  }
}

TEST(ToolSidesTest, ClosedPartsStayOneSidedAndTheReductionLeavesRoomForTheBackSides) {
  struct Case {
    const char* name;
    std::string obj;
    std::vector<std::string> options;
    std::size_t faces, points;  // exact, or at most with reduced
    bool reduced;
    std::string said;
  } cases[] = {
      {"closed cube", CubeObj(), {}, 12, 8, false, "; one-sided: no part is open"},
      {"closed cube, two asked for",
       CubeObj(),
       {"--sides", "two"},
       24,
       16,
       false,
       "; two-sided: 12 faces (--sides two)"},
      // A cube and an open square beside it: only the square's two faces get back sides.
      {"cube and square",
       CubeObj(-2, true),
       {},
       16,
       16,
       false,
       "; two-sided: 2 faces of open parts"},
      {"open bowl of 2280 faces", SphereObj(40, 60, false), {}, 800, 700, true, "; two-sided: "},
  };
  for (const Case& c : cases) {
    const Converted converted = Convert(WriteTempFile(c.obj, "mesh.obj"), c.options);
    ASSERT_EQ(converted.run.exitCode, 0) << c.name << "\n" << converted.run.err;
    EXPECT_NE(converted.run.out.find(c.said), std::string::npos) << c.name << "\n"
                                                                 << converted.run.out;
    const ObjectFile file = ReadObjectFile(converted.path);
    ASSERT_TRUE(file.wellFormed) << c.name;
    if (c.reduced) {
      EXPECT_LE(file.faces.size(), c.faces) << c.name;
      EXPECT_GE(file.faces.size(), c.faces * 3 / 4) << c.name;
      EXPECT_LE(file.points.size(), c.points) << c.name;
    } else {
      EXPECT_EQ(file.faces.size(), c.faces) << c.name;
      EXPECT_EQ(file.points.size(), c.points) << c.name;
    }
    ExpectShownByThePrograms(converted.path);
  }
}
