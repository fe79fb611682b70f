/*
 * Feeds meshes to the programs under test and reads back what they write. Obj turns points and
 * faces into mesh text, and SphereObj, TentObj and CubeObj build their shapes on it; Convert runs
 * the converter into a fresh folder. ReadObjectFile parses an object file into an ObjectFile,
 * whose points and faces SignedVolume6 and Radius then measure. A caller checks wellFormed first,
 * because a file refused halfway still carries what was read up to there. The two functions that
 * show a file run headless and judge the raw capture, by its size or by its pixels.
 */
#include "tests/tool/tool_support.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string_view>

#include "facts/facts.h"

namespace tool_test {

namespace {

const std::string Credits = "code: QUIRN\npixelkin rulezzz!!\n";

// Splits CR LF lines; false when a line end is anything else.
bool SplitLines(const std::string& bytes, std::vector<std::string>& lines) {
  // Bytes after the last CR LF count as a bad line end and give false, while empty input gives
  // true and no lines.
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) return false;
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  // The search above leaves a lone CR, a lone LF or a 0x1A byte inside a line, so a second pass
  // refuses them.
  for (const std::string& line : lines)
    if (line.find_first_of("\r\n\x1a") != std::string::npos) return false;
  return true;
}

}  // namespace

ObjectFile ReadObjectFile(const std::string& path) {
  ObjectFile file;
  std::vector<std::string> lines;
  // Five lines are the least the layout allows: title, POINTS:, an empty line, FACES: and an empty
  // line.
  if (!SplitLines(ReadFileBytes(path), lines) || lines.size() < 5) return file;
  file.title = lines[0];
  if (lines[1] != "POINTS:") return file;
  std::size_t i = 2;
  for (; i < lines.size() && !lines[i].empty(); ++i) {
    std::istringstream numbers(lines[i]);
    std::array<std::int64_t, 3> p{};
    if (!(numbers >> p[0] >> p[1] >> p[2])) return file;
    file.points.push_back(p);
  }
  // Here i stands on the empty line after the points; if the points ran to the end of the file
  // there is none, and the bounds test catches that.
  if (i + 1 >= lines.size() || lines[i + 1] != "FACES:") return file;
  for (i += 2; i < lines.size() && !lines[i].empty(); ++i) {
    std::istringstream numbers(lines[i]);
    std::array<int, 3> f{};
    if (!(numbers >> f[0] >> f[1] >> f[2])) return file;
    // Indices are held between 1 and the point count, which lets SignedVolume6 index the points
    // without a check of its own.
    for (int v : f)
      if (v < 1 || v > static_cast<int>(file.points.size())) return file;
    file.faces.push_back(f);
  }
  // The empty line that closes the faces must be the last: if it is absent, i equals the line
  // count, and if lines follow it, i + 1 falls short.
  file.wellFormed = i + 1 == lines.size();
  return file;
}

// Each face adds the determinant of its corners, six times the signed volume of the tetrahedron it
// spans with (0, 0, 0); over a closed surface the parts outside cancel. Tetrahedron() gives four
// faces of 256000, so 1024000, which is 6 * 80^3 / 3.
std::int64_t SignedVolume6(const ObjectFile& file) {
  std::int64_t volume = 0;
  for (const auto& f : file.faces) {
    const auto& a = file.points[f[0] - 1];
    const auto& b = file.points[f[1] - 1];
    const auto& c = file.points[f[2] - 1];
    volume += a[0] * (b[1] * c[2] - b[2] * c[1]) + a[1] * (b[2] * c[0] - b[0] * c[2]) +
              a[2] * (b[0] * c[1] - b[1] * c[0]);
  }
  return volume;
}

double Radius(const ObjectFile& file) {
  double radius = 0;
  for (const auto& p : file.points)
    radius = std::max(radius, std::sqrt(double(p[0] * p[0] + p[1] * p[1] + p[2] * p[2])));
  return radius;
}

void ExpectShownByThePrograms(const std::string& path, bool flatOnly) {
  const std::string bytes = ReadFileBytes(path);
  struct Showing {
    std::string program;
    std::vector<std::string> arguments;
    std::string directory;
  };
  std::vector<Showing> showings{{"facetor_flat", {path}, ""}};
  if (!flatOnly) {
    showings.push_back({"facetor", {path}, ""});
    for (bool first : {true, false}) {
      const std::string directory = TempDirectory();
      // The demo gets no path argument, so the file takes each of the two names in turn, with the
      // small tetrahedron under the other.
      WriteFileIn(directory, "cube.xyz", first ? bytes : Tetrahedron());
      WriteFileIn(directory, "thing.xyz", first ? Tetrahedron() : bytes);
      showings.push_back({"facetor_demo", {}, directory});
    }
  }
  for (const Showing& showing : showings) {
    const std::string capture = TempDirectory() + "/frames.raw";
    const RunResult result =
        RunProgram({.program = showing.program,
                    .arguments = showing.arguments,
                    .environment = {"FACETOR_DISPLAY=headless", "FACETOR_FRAMES=360",
                                    "FACETOR_CAPTURE=" + capture},
                    .directory = showing.directory});
    EXPECT_EQ(result.exitCode, 0) << showing.program << " " << path << ": " << result.out;
    EXPECT_EQ(result.out, Credits) << showing.program << " " << path;
    // One record per frame: a run that ended early or skipped a frame shows as a wrong size even
    // when its exit code is 0.
    EXPECT_EQ(ReadFileBytes(capture).size(), 360 * FrameRecordBytes)
        << showing.program << " " << path;
  }
}

Converted Convert(const std::string& in, const std::vector<std::string>& options) {
  Converted converted{{}, TempDirectory() + "/out.xyz"};
  std::vector<std::string> arguments{"convert"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.push_back(in);
  arguments.push_back(converted.path);
  converted.run = Tool(arguments);
  return converted;
}

std::string Obj(const std::vector<std::array<double, 3>>& points,
                const std::vector<std::vector<int>>& faces) {
  std::string text = "# made by the test\n";
  for (const auto& p : points)
    text += "v " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) +
            "\n";
  for (const auto& f : faces) {
    text += "f";
    // Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict, GCC bug 105329) about
    // a literal put in front of a temporary string.
    for (int v : f) text.append(" ").append(std::to_string(v));
    text += "\n";
  }
  return text;
}

std::string SphereObj(int rings, int segments, bool caps) {
  std::vector<std::array<double, 3>> points;
  if (caps) points.push_back({0, 1, 0});
  // OBJ indices start at 1, so the first ring begins at 2 behind the top pole, or at 1 without
  // caps.
  const int first = static_cast<int>(points.size()) + 1;
  // The poles are not rings: SphereObj(12, 16) has 11 rings of 16 points and 2 poles, 178 points,
  // with 32 triangles and 160 quads.
  for (int r = 1; r < rings; ++r) {
    const double theta = std::numbers::pi * r / rings;
    for (int s = 0; s < segments; ++s) {
      const double phi = 2 * std::numbers::pi * s / segments;
      points.push_back(
          {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)});
    }
  }
  if (caps) points.push_back({0, -1, 0});
  const int bottom = static_cast<int>(points.size());
  // The remainder closes the seam: with 16 segments at(1, 16) is at(1, 0), so the last column
  // joins the first.
  auto at = [&](int ring, int s) { return first + (ring - 1) * segments + (s % segments); };
  std::vector<std::vector<int>> faces;
  for (int s = 0; s < segments; ++s) {
    if (caps) faces.push_back({1, at(1, s + 1), at(1, s)});
    for (int r = 1; r + 1 < rings; ++r)
      faces.push_back({at(r, s), at(r, s + 1), at(r + 1, s + 1), at(r + 1, s)});
    if (caps) faces.push_back({bottom, at(rings - 1, s), at(rings - 1, s + 1)});
  }
  return Obj(points, faces);
}

std::vector<int> PaintedPixelsPerFrame(const std::string& program, const std::string& path) {
  const std::string capture = TempDirectory() + "/frames.raw";
  const RunResult result =
      RunProgram({.program = program,
                  .arguments = {path},
                  .environment = {"FACETOR_DISPLAY=headless", "FACETOR_FRAMES=360",
                                  "FACETOR_CAPTURE=" + capture}});
  EXPECT_EQ(result.exitCode, 0) << program << " " << path << ": " << result.out << result.err;
  const std::string frames = ReadFileBytes(capture);
  std::vector<int> painted;
  // An incomplete last record is left out, so a short capture gives fewer entries than 360.
  for (std::size_t at = 0; at + FrameRecordBytes <= frames.size(); at += FrameRecordBytes) {
    // The palette leads each record and is skipped, since its nonzero bytes would count as painted
    // pixels.
    const auto pixels =
        std::string_view(frames).substr(at + PaletteRecordBytes, platform::FrameSize);
    painted.push_back(
        static_cast<int>(pixels.size() - std::count(pixels.begin(), pixels.end(), '\0')));
  }
  return painted;
}

std::string TentObj() {
  return Obj({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {0, 0, 0.25}},
             {{1, 2, 5}, {2, 3, 5}, {3, 4, 5}, {4, 1, 5}});
}

std::string CubeObj(double dx, bool square, bool crack) {
  std::vector<std::array<double, 3>> points;
  // Bits 0, 1 and 2 of i choose the sides in x, y and z: i = 5 is (1, -1, 1) before the shift, and
  // is point 6 in the faces.
  for (int i = 0; i < 8; ++i)
    points.push_back({(i & 1 ? 1 : -1) + dx, i & 2 ? 1. : -1., i & 4 ? 1. : -1.});
  std::vector<std::vector<int>> faces{{1, 3, 4, 2}, {5, 6, 8, 7}, {1, 2, 6, 5},
                                      {3, 7, 8, 4}, {1, 5, 7, 3}, {2, 4, 8, 6}};
  if (square) {
    points.insert(points.end(), {{1, -1, 0}, {3, -1, 0}, {3, 1, 0}, {1, 1, 0}});
    faces.push_back({9, 10, 11, 12});
  }
  if (crack) {
    // Obj writes six decimals, so the gap of 0.0001 survives in the text. The new point comes
    // last, as number 9, or 13 with the square, and replaces point 1 in the first face alone; the
    // other faces at that corner keep point 1.
    points.push_back({points[0][0] + 1e-4, points[0][1], points[0][2]});
    faces[0][0] = static_cast<int>(points.size());
  }
  return Obj(points, faces);
}

std::string TestModels() {
  for (const char* folder : {"/usr/share/assimp/models", "/usr/share/assimp-testmodels/models",
                             "/usr/share/assimp-testmodels"}) {
    std::error_code error;
    // With an error code a folder that does not exist gives false instead of an exception, and the
    // next one is tried.
    if (std::filesystem::is_directory(std::string(folder) + "/OBJ", error)) return folder;
  }
  return "";
}

}  // namespace tool_test
