// The object file loader: what loads, and how every kind of bad file ends the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "object/loader.h"
#include "object/object.h"
#include "runtime/caught_stop.h"
#include "runtime/stop.h"
#include "tests/support/files.h"

namespace {

const std::string Title = "square, two triangles\r\n";
// The two triangles share the edge between corners 1 and 3. The empty line after each block ends
// it.
const std::string Square =
    "POINTS:\r\n-50 -50 0\r\n50 -50 0\r\n50 50 0\r\n-50 50 0\r\n\r\n"
    "FACES:\r\n1 3 2\r\n1 4 3\r\n\r\n";

// How one load ended: the exit code (-1 when it returned) and what it wrote to the console.
struct LoadEnd {
  int code;
  std::string console;
  // The run-time error message; a refusal writes its text to the console instead.
  std::string line;
};

// Loads into slot 1. After a load that returned, the object stays there for the test to read, and
// the test must free it.
LoadEnd Load(const std::string& path) {
  testing::internal::CaptureStdout();
  // StopOf turns the program's end into a value, so one test can go through many bad files.
  ProgramStop stop = StopOf([&] { LoadObject(1, path); });
  std::string console = testing::internal::GetCapturedStdout();
  // A run-time error leaves the half-filled record in its slot.
  if (stop.code > 0) FreeObject(1);
  return {stop.code, console, stop.line};
}

// The bytes go through a real file, so opening and reading are tested along with the parsing.
LoadEnd LoadBytes(const std::string& bytes) {
  return Load(WriteTempFile(bytes));
}

std::string Repeat(const std::string& line, int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += line;
  return lines;
}

// A file of n points (i, -i, 2i) and m faces (1, 2, 3).
std::string Counted(int n, int m) {
  std::string file = "POINTS:\r\n";
  // The largest count used is MaxPoints + 1, at most 1201, so the largest coordinate is 2402. That
  // fits 16 bits, and only the count can make such a file fail.
  for (int i = 1; i <= n; ++i)
    file += std::to_string(i) + " " + std::to_string(-i) + " " + std::to_string(2 * i) + "\r\n";
  // The first line end here closes the points. All m faces are the same, which the loader accepts.
  return file + "\r\nFACES:\r\n" + Repeat("1 2 3\r\n", m) + "\r\n";
}

}  // namespace

TEST(LoaderTest, TheSampleSquareLoads) {
  LoadEnd end = LoadBytes(Title + Square);
  // The checks below read slot 1, which holds the square only if the load returned.
  ASSERT_EQ(end.code, -1) << end.console << end.line;
  Object3D& object = SlotObject(1);
  EXPECT_EQ(object.pointCount, 4);
  EXPECT_EQ(object.faceCount, 2);
  EXPECT_EQ(object.points[3].x, 50);
  EXPECT_EQ(object.points[4].x, -50);
  // The first face line is 1 3 2, so its second corner is 3: corners keep the order of the file.
  EXPECT_EQ(object.faces[1].vertex[2], 3);
  EXPECT_EQ(object.faces[2].vertex[3], 3);
  // The file gives no angle or position, so these must start at zero.
  EXPECT_EQ(object.angle.x, 0);
  EXPECT_EQ(object.position.z, 0);
  FreeObject(1);
}

TEST(LoaderTest, EachRefusalEndsWithItsMessageAndExitCodeZero) {
  // The 1024 filler lines put the header just past the last line searched; with 1023 of them the
  // same square loads, as the capacity test shows. Each count that is too large exceeds its
  // capacity by exactly one.
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"LF line ends", "POINTS:\n1 2 3\n\nFACES:\n1 1 1\n\n", "this is no object file"},
      {"lower-case header", "points:\r\n1 2 3\r\n\r\nFACES:\r\n", "this is no object file"},
      {"header with a trailing blank", "POINTS: \r\n1 2 3\r\n\r\nFACES:\r\n",
       "this is no object file"},
      {"header after a blank", " POINTS:\r\n1 2 3\r\n\r\nFACES:\r\n", "this is no object file"},
      {"header as the last line", "title\r\nPOINTS:\r\n", "this is no object file"},
      {"empty file", "", "this is no object file"},
      {"no faces header", "POINTS:\r\n1 2 3\r\n\r\nfaces:\r\n1 1 1\r\n", "this is no object file"},
      {"ends after the points", "POINTS:\r\n1 2 3\r\n\r\n", "this is no object file"},
      {"header behind a Ctrl-Z", "\x1APOINTS:\r\n1 2 3\r\n\r\nFACES:\r\n1 1 1\r\n\r\n",
       "this is no object file"},
      {"header on line 1025", Repeat("x\r\n", 1024) + Square, "this is no object file"},
      {"one point too many", Counted(MaxPoints + 1, 1), "very much points"},
      {"one face too many", Counted(3, MaxFaces + 1), "very much polygons"},
  };
  for (const Case& c : cases) {
    LoadEnd end = LoadBytes(c.bytes);
    EXPECT_EQ(end.code, 0) << c.what;
    // The whole console text is compared, so any further output would fail the case too.
    EXPECT_EQ(end.console, std::string(c.message) + "\n") << c.what;
  }
}

TEST(LoaderTest, AFileThatCannotBeOpenedDoesNotExist) {
  // The second path is a directory, which must be refused with the same message as a missing file.
  for (const std::string& path : {std::string("/nonexistent/cube.xyz"), std::string("/tmp")}) {
    LoadEnd end = Load(path);
    EXPECT_EQ(end.code, 0) << path;
    EXPECT_EQ(end.console, "object file doesn't exist\n") << path;
  }
}

TEST(LoaderTest, AReadErrorOfTheDeviceStopsWith100) {
  // The start of a process's own memory map is never mapped, so reading it fails with EIO.
  LoadEnd end = Load("/proc/self/mem");
  // Unlike a refusal, which ends with code 0, a failed read ends with a run-time error.
  EXPECT_EQ(end.code, DiskReadError);
  EXPECT_EQ(end.line, "Runtime error 100 at reading the object file.");
}

TEST(LoaderTest, BadNumbersStopWith106AndOutOfRangeValuesWith201) {
  // Text that is no number, or one too large for 32 bits, gives 106; a number that was read but
  // does not fit its field gives 201. Without the empty line the loader is still reading points,
  // so it takes the faces header for a bad number. Coordinates may run from -32768 to 32767.
  struct Case {
    const char* what;
    std::string bytes;
    int error;
  } cases[] = {
      {"a decimal point", "POINTS:\r\n1.5 2 3\r\n\r\nFACES:\r\n\r\n", InvalidNumericFormat},
      {"a letter after digits", "POINTS:\r\n7a 2 3\r\n\r\nFACES:\r\n\r\n", InvalidNumericFormat},
      {"a lone sign", "POINTS:\r\n- 2 3\r\n\r\nFACES:\r\n\r\n", InvalidNumericFormat},
      {"a lone dollar", "POINTS:\r\n$ 2 3\r\n\r\nFACES:\r\n\r\n", InvalidNumericFormat},
      {"beyond 32 bits", "POINTS:\r\n$80000000 2 3\r\n\r\nFACES:\r\n\r\n", InvalidNumericFormat},
      {"faces header without the empty line", "POINTS:\r\n1 2 3\r\nFACES:\r\n1 1 1\r\n\r\n",
       InvalidNumericFormat},
      {"coordinate 32768", "POINTS:\r\n32768 2 3\r\n\r\nFACES:\r\n\r\n", RangeCheckError},
      {"coordinate -32769", "POINTS:\r\n-32769 2 3\r\n\r\nFACES:\r\n\r\n", RangeCheckError},
      {"face number -1", "POINTS:\r\n1 2 3\r\n\r\nFACES:\r\n1 -1 1\r\n\r\n", RangeCheckError},
      {"face number 32768", "POINTS:\r\n1 2 3\r\n\r\nFACES:\r\n1 32768 1\r\n\r\n", RangeCheckError},
  };
  for (const Case& c : cases) {
    LoadEnd end = LoadBytes(c.bytes);
    EXPECT_EQ(end.code, c.error) << c.what;
    // Only the start of the message is compared; the place named after it is left open.
    EXPECT_TRUE(end.line.starts_with("Runtime error " + std::to_string(c.error) + " at "))
        << c.what << ": " << end.line;
  }
}

TEST(LoaderTest, NumbersAndLinesAreReadByTheFormatsRules) {
  // Signs and hexadecimal; a blank line inside the points does not end them; a point line of two
  // numbers takes its z from the next line, whose rest is skipped; Ctrl-Z ends the file, so the
  // last face gets a third number 0; face number 0 is stored as read.
  LoadEnd end = LoadBytes(
      "title\r\nPOINTS:\r\n+7 $1F -$10\r\n   \r\n1 2 3\r\n4 5\r\n6 99 99\r\n\r\nbetween\r\n"
      "FACES:\r\n0 1 2\r\n3 2\x1A 1\r\n");
  ASSERT_EQ(end.code, -1) << end.console << end.line;
  Object3D& object = SlotObject(1);
  // Four lines of numbers make three points, because the third point uses two of them.
  ASSERT_EQ(object.pointCount, 3);
  EXPECT_EQ(object.points[1].x, 7);
  EXPECT_EQ(object.points[1].y, 31);
  // The sign stands before the dollar: -$10 is -16.
  EXPECT_EQ(object.points[1].z, -16);
  EXPECT_EQ(object.points[2].z, 3);
  EXPECT_EQ(object.points[3].y, 5);
  EXPECT_EQ(object.points[3].z, 6);
  ASSERT_EQ(object.faceCount, 2);
  EXPECT_EQ(object.faces[1].vertex[1], 0);
  // The digit right before the Ctrl-Z still counts as a complete number.
  EXPECT_EQ(object.faces[2].vertex[2], 2);
  EXPECT_EQ(object.faces[2].vertex[3], 0);
  FreeObject(1);
}

TEST(LoaderTest, CapacitiesAndSearchLimitsHoldExactly) {
  // Each limit is met exactly here. For the faces header, the empty line, 1022 fillers and the
  // header itself make 1024 lines after the last point. The last two files also show that the
  // faces need no closing empty line.
  struct Case {
    const char* what;
    std::string bytes;
    int points, faces;
  } cases[] = {
      {"no points, no faces", "POINTS:\r\n\r\nFACES:\r\n\r\n", 0, 0},
      {"exactly the capacities", Counted(MaxPoints, MaxFaces), MaxPoints, MaxFaces},
      {"header on line 1024", Repeat("x\r\n", 1023) + Square, 4, 2},
      {"faces header 1024 lines after the points",
       "POINTS:\r\n1 2 3\r\n\r\n" + Repeat("x\r\n", 1022) + "FACES:\r\n1 1 1\r\n", 1, 1},
      {"faces to the end of the file", "POINTS:\r\n1 2 3\r\n\r\nFACES:\r\n1 1 1", 1, 1},
  };
  for (const Case& c : cases) {
    LoadEnd end = LoadBytes(c.bytes);
    ASSERT_EQ(end.code, -1) << c.what << ": " << end.console << end.line;
    EXPECT_EQ(SlotObject(1).pointCount, c.points) << c.what;
    EXPECT_EQ(SlotObject(1).faceCount, c.faces) << c.what;
    FreeObject(1);
  }
  LoadEnd late =
      LoadBytes("POINTS:\r\n1 2 3\r\n\r\n" + Repeat("x\r\n", 1023) + "FACES:\r\n1 1 1\r\n");
  EXPECT_EQ(late.console, "this is no object file\n");
}

TEST(SlotsTest, SlotNumbersOutsideTheTableStopWith201) {
  // Slots count from 1 to 100, so 0 and 101 are the nearest numbers outside.
  EXPECT_EQ(RunErrorOf([] { SetObjectPosition(0, 1, 2, 3); }), RangeCheckError);
  EXPECT_EQ(RunErrorOf([] { SetObjectPosition(101, 1, 2, 3); }), RangeCheckError);
  EXPECT_EQ(RunErrorOf([] { FreeObject(0); }), RangeCheckError);
  // With no title, the header is the very first line, which is allowed.
  LoadEnd end = LoadBytes(Square);
  ASSERT_EQ(end.code, -1);
  const std::string square = WriteTempFile(Square);
  // The file itself loads, as just shown, so only the slot number can cause this stop.
  EXPECT_EQ(RunErrorOf([&] { LoadObject(101, square); }), RangeCheckError);
  SetObjectPosition(1, -100, -50, 200);
  EXPECT_EQ(SlotObject(1).position.x, -100);
  EXPECT_EQ(SlotObject(1).position.y, -50);
  EXPECT_EQ(SlotObject(1).position.z, 200);
  // Setting the position must leave the loaded geometry as it was.
  EXPECT_EQ(SlotObject(1).pointCount, 4);
  FreeObject(1);
}

TEST(SlotsTest, MaxPointsIsThisProgramsCapacity) {
  EXPECT_EQ(MaxPoints, HasVertexNormals ? 700 : 1200);
  auto object = std::make_unique<Object3D>();
  // The array itself checks its index, with no loader involved: one past the capacity stops, while
  // the last index returns normally, shown by -1.
  EXPECT_EQ(RunErrorOf([&] { object->points[MaxPoints + 1].x = 1; }), RangeCheckError);
  EXPECT_EQ(RunErrorOf([&] { object->points[MaxPoints].x = 1; }), -1);
}
