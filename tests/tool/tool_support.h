// Helpers of the facetor_tool tests: running it, writing files, reading what it wrote.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run.h"

namespace tool_test {

// Runs facetor_tool with the arguments.
inline RunResult Tool(const std::vector<std::string>& arguments) {
  return RunProgram({.program = "facetor_tool", .arguments = arguments});
}

// Lines joined with CR LF, each line ended.
inline std::string Crlf(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A small tetrahedron wound clockwise from outside, harmless in every program.
inline std::string Tetrahedron() {
  return Crlf({"tetrahedron", "POINTS:", "40 40 40", "-40 -40 40", "-40 40 -40", "40 -40 -40", "",
               "FACES:", "1 3 2", "1 4 3", "1 2 4", "2 3 4", ""});
}

// An object file as the tool writes it: points and 1-based faces.
struct ObjectFile {
  std::string title;
  std::vector<std::array<std::int64_t, 3>> points;
  std::vector<std::array<int, 3>> faces;
  bool wellFormed = false;  // CR LF lines in the order title, POINTS:, points, empty, FACES:,
                            // faces, empty, and nothing after
};

// Reads a file the tool wrote, checking its layout strictly.
ObjectFile ReadObjectFile(const std::string& path);

// Six times the volume the faces enclose: positive when they run clockwise from outside.
std::int64_t SignedVolume6(const ObjectFile& file);

// The largest distance of a point from (0, 0, 0).
double Radius(const ObjectFile& file);

// Runs every program that can hold the file for 360 frames on the headless screen and expects
// each to end normally: facetor and the demo (as cube.xyz and as thing.xyz) unless flatOnly,
// and facetor_flat.
void ExpectShownByThePrograms(const std::string& path, bool flatOnly = false);

// The folder of the import library's test models, or empty when they are not installed.
std::string TestModels();

// A run of convert and the object file it was to write.
struct Converted {
  RunResult run;
  std::string path;
};

// Converts a mesh file with the options into a fresh object file.
Converted Convert(const std::string& in, const std::vector<std::string>& options = {});

// An OBJ file of points and faces (1-based, any corner count).
std::string Obj(const std::vector<std::array<double, 3>>& points,
                const std::vector<std::vector<int>>& faces);

// An OBJ sphere of rings and segments, anticlockwise seen from outside; without its caps, the
// open band between its first and last ring.
std::string SphereObj(int rings, int segments, bool caps = true);

// An open square with its middle raised a little, facing the source's viewer on +z: never
// seen exactly edge-on, so a frame without a painted pixel is one that shows its back.
std::string TentObj();

// A closed cube of side 2, anticlockwise seen from outside as the mesh formats have it, shifted
// by dx along x; with square, an open square from x 1 to 3 in the same file; with crack, one corner
// given twice a ten-thousandth apart, so that the cube is open until the integer grid welds it.
std::string CubeObj(double dx = 0, bool square = false, bool crack = false);

// Runs the program (facetor or facetor_flat) on the file headless for a whole turn of 360
// frames and gives, for each frame of its raw capture, how many pixels are painted.
std::vector<int> PaintedPixelsPerFrame(const std::string& program, const std::string& path);

}  // namespace tool_test
