// facetor_tool convert: real meshes from the import library's test models, and meshes made here
// to show one behaviour each.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/tool/tool_support.h"

using namespace tool_test;

namespace {

// A regular tetrahedron; outward lists its faces anticlockwise seen from outside, as the mesh
// formats do.
std::string TetrahedronObj(bool outward) {
  // The origin lies inside the four points, so a face is seen from outside when its normal points
  // away from the origin. Faces are numbered from 1, as OBJ does.
  const std::vector<std::array<double, 3>> points = {
      {1, 1, 1}, {-1, -1, 1}, {-1, 1, -1}, {1, -1, -1}};
  if (outward) return Obj(points, {{1, 3, 2}, {1, 4, 3}, {1, 2, 4}, {2, 3, 4}});
  // The same four faces with two corners swapped in each, for example 1 3 2 becoming 1 2 3. All
  // four have to be reversed together: the mesh then stays consistent and differs from the other
  // one in direction alone.
  return Obj(points, {{1, 2, 3}, {1, 3, 4}, {1, 4, 2}, {2, 4, 3}});
}

// Expects the run to have succeeded and its file to be one every program shows.
void ExpectGoodObject(const Converted& converted, bool flatOnly = false) {
  // An ASSERT leaves this helper but not the test that called it, so a caller goes on to its own
  // checks after a failure here. The tool's output is streamed in because it usually names the
  // reason.
  ASSERT_EQ(converted.run.exitCode, 0) << converted.run.err << converted.run.out;
  const ObjectFile file = ReadObjectFile(converted.path);
  ASSERT_TRUE(file.wellFormed) << ReadFileBytes(converted.path).substr(0, 200);
  EXPECT_LE(file.faces.size(), 800u);
  // The point limit depends on the program meant to show the object, 700 in general and 1200 for
  // the flat one, while the limit of 800 faces holds for both.
  EXPECT_LE(file.points.size(), flatOnly ? 1200u : 700u);
  std::vector<std::string> check{"check", converted.path};
  // The option goes between the subcommand and the path, giving "check --flat PATH".
  if (flatOnly) check.insert(check.begin() + 1, "--flat");
  // The written file goes through the tool's own check in a second run, so the verdict rests on
  // the bytes on disk and not on what convert said about them.
  const RunResult checked = Tool(check);
  EXPECT_EQ(checked.exitCode, 0) << checked.out;
  ExpectShownByThePrograms(converted.path, flatOnly);
}

// The largest minus the smallest coordinate on each axis.
std::array<std::int64_t, 3> Extent(const ObjectFile& file) {
  // Starting from the opposite ends of the range lets the first point set both bounds. The file
  // needs at least one point: without one these starting values would reach the subtraction below.
  std::array<std::int64_t, 3> lo{INT64_MAX, INT64_MAX, INT64_MAX},
      hi{INT64_MIN, INT64_MIN, INT64_MIN};
  for (const auto& p : file.points) {
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], p[k]);
      hi[k] = std::max(hi[k], p[k]);
    }
  }
  return {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
}

}  // namespace

// One real mesh of the import library's test models.
struct RealMesh {
  const char* path;  // under the models folder
  // When true, the test also demands the closed wording in the summary and a positive signed
  // volume. False means that neither is checked, not that the mesh is shown to be open.
  bool closed;
};

// Names the mesh in the test's output.
void PrintTo(const RealMesh& mesh, std::ostream* out) {
  *out << mesh.path;
}

class ToolConvertRealMeshTest : public testing::TestWithParam<RealMesh> {};

// Runs convert without options, so this covers the default choice of size, sides and up axis for
// each mesh in the list below. Without the models folder the test is skipped and does not fail.
TEST_P(ToolConvertRealMeshTest, BecomesAnObjectEveryProgramShows) {
  const std::string models = TestModels();
  if (models.empty()) GTEST_SKIP() << "the import library's test models are not installed";
  const RealMesh& mesh = GetParam();
  const std::string in = models + "/" + mesh.path;
  const Converted converted = Convert(in);
  ExpectGoodObject(converted);
  // Two summary lines: the counts in and out, then the result as check and info describe it.
  const std::string& summary = converted.run.out;
  // Two newlines for two lines means that the last line is ended as well.
  EXPECT_EQ(std::count(summary.begin(), summary.end(), '\n'), 2) << summary;
  // A search with rfind that may start at position 0 alone is a test for a prefix: it finds the
  // text at the very start or not at all.
  EXPECT_EQ(summary.rfind(in + ": ", 0), 0u) << summary;
  EXPECT_NE(summary.find(" points in; "), std::string::npos) << summary;
  // This keeps the final newline, which the search for "every program\n" below relies on to show
  // that nothing follows those words.
  const std::string second = summary.substr(summary.find('\n') + 1);
  EXPECT_EQ(second.rfind(converted.path + ": ", 0), 0u) << summary;
  EXPECT_NE(second.find("; runs in every program\n"), std::string::npos) << summary;
  for (const std::string& line : {summary.substr(0, summary.find('\n')), second})
    EXPECT_LE(line.size(), 120 + in.size()) << "a line a person reads:\n" << line;
  const ObjectFile file = ReadObjectFile(converted.path);
  // Shown large: the farthest point near the radius that fills the viewers' screen.
  EXPECT_GT(Radius(file), 90) << summary;
  // With the check above this is a band of 90 to 110 and not one value, since whole coordinates
  // and the limits of the engine keep a mesh from meeting a radius exactly.
  EXPECT_LT(Radius(file), 110) << summary;
  if (mesh.closed) {
    EXPECT_NE(second.find(": closed, every face clockwise seen from outside;"), std::string::npos)
        << summary;
    // The sign is worked out from the file's own points and faces, which makes it a second witness
    // to the winding that the summary claims.
    EXPECT_GT(SignedVolume6(file), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Models, ToolConvertRealMeshTest,
    testing::Values(RealMesh{"PLY/cube.ply", true}, RealMesh{"PLY/cube_binary.ply", true},
                    RealMesh{"OBJ/box.obj", true}, RealMesh{"OFF/Cube.off", true},
                    RealMesh{"STL/triangle.stl", false}, RealMesh{"STL/sphereWithHole.stl", false},
                    RealMesh{"STL/Spider_ascii.stl", false},
                    RealMesh{"STL/Spider_binary.stl", false},
                    RealMesh{"STL/3DSMaxExport.STL", false}, RealMesh{"OBJ/spider.obj", false},
                    RealMesh{"OBJ/regr01.obj", false}, RealMesh{"OFF/Wuson.off", false},
                    RealMesh{"PLY/Wuson.ply", false}),
    [](const testing::TestParamInfo<RealMesh>& info) {
      std::string name = info.param.path;
      // GoogleTest takes letters, digits and underscores in these names, so "PLY/cube.ply" becomes
      // "PLY_cube_ply". Names must also be unique: keeping folder and extension tells
      // OFF/Wuson.off from PLY/Wuson.ply.
      std::replace_if(
          name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
      return name;
    });

// Feeds the same solid in with both windings and expects the same winding out, so a closed mesh
// does not depend on how its source listed the corners.
TEST(ToolConvertTest, ClosedMeshesComeOutWoundClockwiseFromOutsideEitherWayIn) {
  for (bool outward : {true, false}) {
    const Converted converted =
        Convert(WriteTempFile(TetrahedronObj(outward), "tetra.obj"), {"--verbose"});
    ExpectGoodObject(converted);
    EXPECT_GT(SignedVolume6(ReadObjectFile(converted.path)), 0) << outward;
    const std::string& summary = converted.run.out;
    EXPECT_NE(summary.find(": closed, every face clockwise seen from outside;"), std::string::npos)
        << summary;
    EXPECT_NE(summary.find("\n  oriented: closed, outward by signed volume"), std::string::npos)
        << summary;
    // The two sides are compared as booleans: the word "turned" must be missing for the outward
    // mesh and present for the inward one. A tool that reported turning faces in both cases, or in
    // neither, would fail.
    EXPECT_EQ(summary.find("turned") == std::string::npos, outward) << summary;
  }
}

TEST(ToolConvertTest, AxesBecomeTheEnginesWithZTowardsTheViewerMirrored) {
  // Lengths 2, 3 and 4 along x, y and z tell the axes apart; the point out along z ends up
  // nearest the viewer, at the smallest z, with the smallest x and y.
  const std::string in = WriteTempFile(Obj({{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {0, 0, 4}},
                                           {{1, 3, 2}, {1, 2, 4}, {1, 4, 3}, {2, 3, 4}}),
                                       "corner.obj");
  struct Case {
    std::vector<std::string> options;
    // With z up, the source's z of length 4 becomes the output's y and its y of length 3 becomes
    // the output's z, hence 2, 4, 3 in place of 2, 3, 4.
    std::array<double, 3> lengths;  // of the output's extent, in proportion
  } cases[] = {{{}, {2, 3, 4}}, {{"--up", "z"}, {2, 4, 3}}};
  for (const Case& c : cases) {
    const Converted converted = Convert(in, c.options);
    ExpectGoodObject(converted);
    const ObjectFile file = ReadObjectFile(converted.path);
    const auto extent = Extent(file);
    // The tool picks the scale, so the x axis sets the unit and the others are compared with it.
    // An x extent of 60 gives a unit of 30 and calls for 90 and 120 on the other axes in the plain
    // case. The tolerance is there because coordinates are whole numbers.
    const double unit = static_cast<double>(extent[0]) / c.lengths[0];
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(extent[k], unit * c.lengths[k], 2.5) << k;
    EXPECT_GT(SignedVolume6(file), 0);
  }
  const ObjectFile plain = ReadObjectFile(Convert(in).path);
  // Extents have no sign and cannot show an axis that was flipped, so the direction of the axes is
  // checked on a single point, the one nearest the viewer.
  const auto nearest = *std::min_element(plain.points.begin(), plain.points.end(),
                                         [](const auto& a, const auto& b) { return a[2] < b[2]; });
  for (const auto& p : plain.points) {
    // The source point out along z has x and y of 0, the smallest there are. Had either axis been
    // negated on the way, this point would hold the largest value on it.
    EXPECT_LE(nearest[0], p[0]);
    EXPECT_LE(nearest[1], p[1]);
  }
}

// An open mesh encloses no volume whose sign could tell outside from inside, so the winding of the
// source is all there is to go by, and the output has to say so.
TEST(ToolConvertTest, AnOpenMeshKeepsTheSourcesWindingAndSaysItIsAGuess) {
  // A square facing the source's viewer on +z, given as one quad, written one-sided.
  const Converted converted =
      Convert(WriteTempFile(Obj({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, {{1, 2, 3, 4}}),
                            "square.obj"),
              {"--sides", "one", "--verbose"});
  ExpectGoodObject(converted);
  EXPECT_NE(converted.run.out.find(": open ("), std::string::npos) << converted.run.out;
  EXPECT_NE(converted.run.out.find("\n  oriented: open ("), std::string::npos) << converted.run.out;
  EXPECT_NE(converted.run.out.find("outward is a guess"), std::string::npos) << converted.run.out;
  const ObjectFile file = ReadObjectFile(converted.path);
  // A quad needs at least two triangles. The check also keeps the loop below from passing because
  // there was nothing to look at.
  ASSERT_GE(file.faces.size(), 2u);
  for (const auto& f : file.faces) {
    // Faces count points from 1 and the vector from 0, hence the subtraction.
    const auto& p1 = file.points[f[0] - 1];
    const auto& p2 = file.points[f[1] - 1];
    const auto& p3 = file.points[f[2] - 1];
    // The engine's normal (P2 - P1) x (P3 - P1) points at the viewer: negative z.
    const std::int64_t nz = (p2[0] - p1[0]) * (p3[1] - p1[1]) - (p2[1] - p1[1]) * (p3[0] - p1[0]);
    // Only the z part of the normal is needed. Corners in the source's order, such as (0,0),
    // (1,0), (1,1), give 1 x 1 - 0 x 1 = 1, facing away. In the order (0,0), (1,1), (1,0) they
    // give 1 x 0 - 1 x 1 = -1. As x and y keep their direction, the index order has to be reversed
    // to keep the visible side.
    EXPECT_LT(nz, 0);
  }
}

TEST(ToolConvertTest, WeldsCopiesAndDropsFacesWithoutAreaOrRepeated) {
  // An ASCII STL gives every facet its own corners; one facet is flat, one repeats another.
  const std::array<std::array<int, 3>, 4> corners = {
      {{1, 1, 1}, {-1, -1, 1}, {-1, 1, -1}, {1, -1, -1}}};
  // Indices here count from 0. The first four facets are the outward tetrahedron, the fifth uses
  // corner 0 twice and so has no area, and the sixth is the first again.
  const int facets[][3] = {{0, 2, 1}, {0, 3, 2}, {0, 1, 3}, {1, 2, 3}, {0, 0, 1}, {0, 2, 1}};
  std::string stl = "solid test\n";
  for (const auto& facet : facets) {
    stl += " facet normal 0 0 0\n  outer loop\n";
    for (int v : facet) {
      stl += "   vertex " + std::to_string(corners[v][0]) + " " + std::to_string(corners[v][1]) +
             " " + std::to_string(corners[v][2]) + "\n";
    }
    stl += "  endloop\n endfacet\n";
  }
  stl += "endsolid test\n";
  const Converted converted = Convert(WriteTempFile(stl, "tetra.stl"));
  ExpectGoodObject(converted);
  // The two counts are taken at different stages: the faces as the file gives them, with the flat
  // and the repeated one, but the points after welding, when the 18 corners of six facets have
  // become 4.
  EXPECT_NE(converted.run.out.find(": 6 faces, 4 points in; "), std::string::npos)
      << converted.run.out;
  const ObjectFile file = ReadObjectFile(converted.path);
  EXPECT_GT(SignedVolume6(file), 0);
  // A closed solid of F faces has F / 2 + 2 points.
  EXPECT_EQ(file.points.size(), file.faces.size() / 2 + 2);
}

TEST(ToolConvertTest, LongFacesAreSplitSoThatTheObjectStillShowsLarge) {
  // A 2 x 2 x 0.2 slab of twelve triangles: at full size its broad faces overflow the engine.
  const Converted converted = Convert(
      WriteTempFile(
          Obj({{-1, -1, -.1},
               {1, -1, -.1},
               {1, 1, -.1},
               {-1, 1, -.1},
               {-1, -1, .1},
               {1, -1, .1},
               {1, 1, .1},
               {-1, 1, .1}},
              {{1, 4, 3, 2}, {5, 6, 7, 8}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 4, 8, 7}, {4, 1, 5, 8}}),
          "slab.obj"),
      {"--verbose"});
  ExpectGoodObject(converted);
  EXPECT_NE(converted.run.out.find(" edges split"), std::string::npos) << converted.run.out;
  const ObjectFile file = ReadObjectFile(converted.path);
  EXPECT_GT(Radius(file), 100);
  // A split must divide the faces on both sides of the edge in the same winding. A positive volume
  // shows that the solid kept its direction through it.
  EXPECT_GT(SignedVolume6(file), 0);
}

TEST(ToolConvertTest, TheSummaryCountsOneInTheSingular) {
  // One triangle, its longest edge split once to show large.
  const Converted converted =
      Convert(WriteTempFile(Obj({{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}, {{1, 2, 3}}), "triangle.obj"),
              {"--sides", "one", "--verbose"});
  ExpectGoodObject(converted);
  // An edge with a face on one side gives one more point and one more face when split, so 3 points
  // and 1 face become 4 and 2. One-sided output matters here, as back faces would add to the
  // count.
  EXPECT_NE(converted.run.out.find(": 1 face, 3 points in; 2 faces, 4 points out\n"),
            std::string::npos)
      << converted.run.out;
  EXPECT_NE(converted.run.out.find(", 1 edge split\n"), std::string::npos) << converted.run.out;
}

TEST(ToolConvertTest, ReducesToTheFacesAskedForWithinTheDeviationLimitOrNotAtAll) {
  const std::string in = WriteTempFile(SphereObj(40, 60), "sphere.obj");
  // 800 faces keep the sphere within 5% of its radius.
  const Converted fine = Convert(in);
  ExpectGoodObject(fine);
  // The counts fit a closed sphere: 39 rings of 60 points and two poles make 39 x 60 + 2 = 2342
  // points, and 2 x 2342 - 4 = 4680 triangles.
  EXPECT_NE(fine.run.out.find("4680 faces, 2342 points in;"), std::string::npos) << fine.run.out;
  EXPECT_NE(fine.run.out.find("(simplified, deviation "), std::string::npos) << fine.run.out;
  // Fewer faces move the surface further: refused and nothing written, unless forced or allowed.
  for (int faces : {100, 8}) {
    const std::vector<std::string> fewer{"--faces", std::to_string(faces)};
    const Converted refused = Convert(in, fewer);
    EXPECT_EQ(refused.run.exitCode, 1) << refused.run.err;
    // A refusal speaks on the error stream alone, so a caller reading standard output gets no half
    // summary.
    EXPECT_EQ(refused.run.out, "");
    EXPECT_FALSE(std::filesystem::exists(refused.path));
    for (const char* said : {"of the model's radius, beyond the limit of 5.0% (--max-deviation)",
                             "nothing was written", "what would help, each tried: ", "`--force`"})
      EXPECT_NE(refused.run.err.find(said), std::string::npos) << said << "\n" << refused.run.err;
    // Both ways past the refusal keep the face count asked for: one overrides the limit, the other
    // raises it to 100% of the radius.
    std::vector<std::string> forced = fewer;
    forced.push_back("--force");
    std::vector<std::string> allowed = fewer;
    allowed.insert(allowed.end(), {"--max-deviation", "100"});
    for (const auto& options : {forced, allowed}) {
      const Converted written = Convert(in, options);
      ExpectGoodObject(written);
      const ObjectFile file = ReadObjectFile(written.path);
      EXPECT_LE(file.faces.size(), static_cast<std::size_t>(faces));
      // The lower bound catches a simplifier that goes much too far: 100 faces asked for must give
      // 50 to 100, and 8 must give 4 to 8.
      EXPECT_GE(file.faces.size(), static_cast<std::size_t>(faces) / 2);
      EXPECT_NE(written.run.out.find("(simplified, deviation "), std::string::npos);
    }
  }
}

// A refusal counts the source's faces as the summary does, and the faces the simplifier started
// from, as its progress does, when cleaning dropped some.
TEST(ToolConvertTest, ARefusalCountsTheFacesInAsTheSummaryDoes) {
  // The sphere with its first face given three times more, which the cleaning drops.
  std::string obj = SphereObj(40, 60);
  // Takes the first face line with its newline. With p the newline before "f " and q the one after
  // the line, the piece starts at p + 1 and is q - p long, so it ends with q. The copies can then
  // be appended as they are, given that the OBJ text itself ends with a newline.
  const std::string first =
      obj.substr(obj.find("\nf ") + 1, obj.find('\n', obj.find("\nf ") + 1) - obj.find("\nf "));
  obj += first + first + first;
  const std::string in = WriteTempFile(obj, "sphere.obj");
  const Converted fine = Convert(in);
  EXPECT_NE(fine.run.out.find("4683 faces, 2342 points in;"), std::string::npos) << fine.run.out;
  const Converted refused = Convert(in, {"--faces", "100"});
  EXPECT_EQ(refused.run.exitCode, 1);
  // 4680 faces and three copies make the 4683 of the summary, and the number in brackets is what
  // remains after cleaning. The clean sphere below shows that the brackets go when both counts
  // agree.
  EXPECT_NE(refused.run.err.find(", its 4683 faces (4680 once welded and cleaned) would become "),
            std::string::npos)
      << refused.run.err;
  const Converted clean =
      Convert(WriteTempFile(SphereObj(40, 60), "clean.obj"), {"--faces", "100"});
  EXPECT_NE(clean.run.err.find(", its 4680 faces would become "), std::string::npos)
      << clean.run.err;
}

// The options in backquotes on the line of what would help, each as its words.
std::vector<std::vector<std::string>> Suggestions(const std::string& err) {
  // An error text without the line of help yields an empty list, which the caller sees as too few
  // suggestions.
  std::vector<std::vector<std::string>> suggestions;
  const std::size_t line = err.find("what would help, each tried: ");
  if (line == std::string::npos) return suggestions;
  const std::string help = err.substr(line, err.find('\n', line) - line);
  // Steps from one opening backquote to the next by first passing the closing one, so the text
  // between two suggestions is not taken for one. The backquotes have to come in pairs.
  for (std::size_t open = help.find('`'); open != std::string::npos;
       open = help.find('`', help.find('`', open + 1) + 1)) {
    const std::size_t close = help.find('`', open + 1);
    std::vector<std::string> words;
    std::size_t at = open + 1;
    while (at < close) {
      // The last word has no space before the closing backquote, so the end is capped there. For
      // `--faces 800` this gives "--faces" and then "800", after which the position is past the
      // backquote and the loop ends.
      const std::size_t end = std::min(help.find(' ', at), close);
      words.push_back(help.substr(at, end - at));
      at = end + 1;
    }
    suggestions.push_back(words);
  }
  return suggestions;
}

// Reads the advice out of the refusal itself and runs the tool again with each piece, so a
// suggestion that would be refused in its turn fails the test.
TEST(ToolConvertTest, EverySuggestionOfARefusalPassesWhenTaken) {
  struct Case {
    const char* name;
    std::string in;
    std::vector<std::string> options;
    std::vector<std::string> offered;  // suggestions that must be among those offered
  };
  std::vector<Case> cases = {
      {"a sphere cut to 100 faces",
       WriteTempFile(SphereObj(40, 60), "sphere.obj"),
       {"--faces", "100"},
       {"--faces 800", "--force"}},
      // Two-sided it keeps 150 faces, too few; one-sided 300 are enough.
      {"an open bowl cut to 300 faces",
       WriteTempFile(SphereObj(40, 60, false), "bowl.obj"),
       {"--faces", "300"},
       {"--sides one", "--faces 800", "--force"}},
  };
  // The large model is an extra case: without the models folder the two generated ones still run
  // and the test is not skipped.
  if (const std::string models = TestModels(); !models.empty()) {
    cases.push_back({"an engine of 121496 faces",
                     models + "/glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb",
                     {},
                     {"--force"}});
  }
  for (const Case& c : cases) {
    const Converted refused = Convert(c.in, c.options);
    ASSERT_EQ(refused.run.exitCode, 1) << c.name << "\n" << refused.run.err;
    const auto suggestions = Suggestions(refused.run.err);
    EXPECT_GE(suggestions.size(), 2u) << c.name << "\n" << refused.run.err;
    // These are the least that must be offered. Further suggestions are allowed, but they are
    // tried below like the others.
    for (const std::string& wanted : c.offered) {
      EXPECT_NE(refused.run.err.find("`" + wanted + "`"), std::string::npos)
          << c.name << ": " << wanted << "\n"
          << refused.run.err;
    }
    for (const auto& suggestion : suggestions) {
      std::vector<std::string> options = c.options;
      // The suggestion follows the original options, so the sphere is converted with "--faces 100
      // --faces 800". That can succeed only if the later value of a repeated option wins.
      options.insert(options.end(), suggestion.begin(), suggestion.end());
      const Converted taken = Convert(c.in, options);
      EXPECT_EQ(taken.run.exitCode, 0) << c.name << " with " << suggestion.front() << "\n"
                                       << taken.run.err;
    }
  }
}

TEST(ToolConvertTest, FlatAllowsTheLargerRecordOfFacetorFlat) {
  // 400 separate triangles: 1200 points that no welding joins.
  std::vector<std::array<double, 3>> points;
  std::vector<std::vector<int>> faces;
  for (int i = 0; i < 400; ++i) {
    // A grid of 20 by 20 with a step of 1, so i = 21 lands on (1, 1). The triangles have legs of
    // 0.5 and leave gaps to their neighbours, which is why no two corners coincide.
    const double x = i % 20, y = (i / 20) % 20;
    // Taken before the three points are added: the second triangle has base 3 and uses points 4, 5
    // and 6, counted from 1.
    const int base = static_cast<int>(points.size());
    points.push_back({x, y, 0});
    points.push_back({x + 0.5, y, 0});
    points.push_back({x, y + 0.5, 0});
    faces.push_back({base + 1, base + 2, base + 3});
  }
  const std::string in = WriteTempFile(Obj(points, faces), "confetti.obj");
  // Without --flat most of the triangles would go, which moves the surface far: convert offers
  // the larger record, and forced it writes at most 700 points.
  const Converted plain = Convert(in);
  EXPECT_EQ(plain.run.exitCode, 1);
  EXPECT_NE(plain.run.err.find("`--flat --sides one`"), std::string::npos) << plain.run.err;
  const Converted forced = Convert(in, {"--force"});
  ExpectGoodObject(forced);
  EXPECT_LE(ReadObjectFile(forced.path).points.size(), 700u);

  const Converted flat = Convert(in, {"--flat", "--sides", "one"});
  ExpectGoodObject(flat, true);
  // More than 700 points shows that the larger record was really used. The upper bound of 1200 is
  // checked in ExpectGoodObject, which is told here that the file is for the flat program.
  EXPECT_GT(ReadObjectFile(flat.path).points.size(), 700u);
  EXPECT_NE(flat.run.out.find("runs in facetor_flat"), std::string::npos) << flat.run.out;
  // The run succeeds and still warns on the error stream, because the file will not load in the
  // other programs.
  EXPECT_NE(flat.run.err.find("only facetor_flat holds more than 700 points"), std::string::npos);
}

TEST(ToolConvertTest, NoTitleBreaksTheFile) {
  const std::string directory = TempDirectory();
  // The literal is in two pieces because a hex escape takes as many hex digits as follow: written
  // together, the F, A, C and E of "FACES" would be read as part of \x1a.
  const std::string nasty =
      "a\rPOINTS:\r\n\x1a"
      "FACES:\n";
  const std::string in = WriteFileIn(directory, nasty + ".obj", TetrahedronObj(true));
  // The four runs take the title from the file's name, from an option holding the same text, from
  // a bare section heading, and from an empty string.
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, std::vector<std::string>{"--title", nasty},
        std::vector<std::string>{"--title", "POINTS:"}, std::vector<std::string>{"--title", ""}}) {
    const Converted converted = Convert(in, options);
    ExpectGoodObject(converted);
    const ObjectFile file = ReadObjectFile(converted.path);
    EXPECT_FALSE(file.title.empty());
    EXPECT_EQ(file.title.find("POINTS:"), std::string::npos) << file.title;
    EXPECT_EQ(file.title.find("FACES:"), std::string::npos) << file.title;
    // Printable ASCII, 0x20 to 0x7E. Bytes of 0x80 and above fail whether char is signed or not:
    // as negative values they miss the lower bound, otherwise the upper one.
    for (char c : file.title) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << static_cast<int>(c);
    EXPECT_NE(file.title.find(" points (from 4 faces, 4 points)"), std::string::npos) << file.title;
  }
}

TEST(ToolConvertTest, WhatCannotBeConvertedFailsWithOneAndWritesNothing) {
  const std::string directory = TempDirectory();
  const std::string cloud =
      "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
      "property float z\nend_header\n0 0 0\n1 0 0\n0 1 0\n";
  // Each input fails for its own reason: no such file, no bytes, no mesh in the text, points
  // without faces, and a single triangle whose corners lie on one line, so that no face with an
  // area is left.
  std::vector<std::string> inputs = {
      directory + "/missing.obj", WriteFileIn(directory, "empty.obj", ""),
      WriteFileIn(directory, "noise.obj", "this is not a mesh at all\n"),
      WriteFileIn(directory, "cloud.ply", cloud),
      WriteFileIn(directory, "flat.obj", Obj({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {{1, 2, 3}}))};
  if (const std::string models = TestModels(); !models.empty()) {
    for (const char* broken : {"invalid/empty.obj", "invalid/OutOfMemory.off", "PLY/pond.0.ply",
                               "OBJ/testpoints.obj", "OBJ/testline.obj"})
      inputs.push_back(models + "/" + broken);
  }
  for (const std::string& in : inputs) {
    const Converted converted = Convert(in);
    EXPECT_EQ(converted.run.exitCode, 1) << in << "\n" << converted.run.out << converted.run.err;
    EXPECT_NE(converted.run.err.find("cannot convert " + in + ": "), std::string::npos)
        << converted.run.err;
    EXPECT_EQ(converted.run.out, "");
    // A failed run must not leave an empty or partial file behind that could be taken for a
    // result.
    EXPECT_FALSE(std::filesystem::exists(converted.path)) << in;
  }
}

TEST(ToolConvertTest, ShowsProgressOnlyWhenAskedOffATerminal) {
  const std::string in = WriteTempFile(SphereObj(20, 30), "sphere.obj");
  const Converted quiet = Convert(in);
  EXPECT_EQ(quiet.run.exitCode, 0);
  // The tool's error stream is captured here and is no terminal, so progress stays off by default
  // and an ordinary run leaves the stream empty.
  EXPECT_EQ(quiet.run.err, "");
  const Converted shown = Convert(in, {"--progress"});
  EXPECT_EQ(shown.run.exitCode, 0);
  for (const char* step : {"convert: reading ", "convert: simplifying ", "convert: fitting ",
                           "convert: running the programs"})
    EXPECT_NE(shown.run.err.find(step), std::string::npos) << step << "\n" << shown.run.err;
  EXPECT_EQ(shown.run.err.find('\r'), std::string::npos) << "no rewritten lines off a terminal";
  // The same summary but for the name of OUT.
  auto result = [](const std::string& summary) {
    // Keeps the first line whole and drops the second up to its first ": ", so "a\nout: closed"
    // becomes "a\n: closed". The two runs write to different paths, which would otherwise make
    // equal summaries differ.
    const std::size_t second = summary.find('\n') + 1;
    return summary.substr(0, second) + summary.substr(summary.find(": ", second));
  };
  EXPECT_EQ(result(shown.run.out), result(quiet.run.out));
}

TEST(ToolConvertTest, AnObjectFileWithLfLineEndsComesBackAsTheSameFileWithCrLf) {
  // A cube as one would type it in a Linux editor: every line ended with LF alone.
  const std::string lf =
      "cube\nPOINTS:\n-40 -40 -40\n40 -40 -40\n40 40 -40\n-40 40 -40\n-40 -40 40\n40 -40 40\n"
      "40 40 40\n-40 40 40\n\nFACES:\n1 3 2\n1 4 3\n5 6 7\n5 7 8\n1 2 6\n1 6 5\n2 3 7\n2 7 6\n"
      "3 4 8\n3 8 7\n4 1 5\n4 5 8\n\n";
  std::string crlf;
  // Each LF becomes CR LF and other characters are copied, which gives the exact bytes expected
  // from all three inputs. The Ctrl-Z of the second one therefore has to be gone from the output.
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // The same with a Ctrl-Z at its end, and as the loader reads it already.
  for (const std::string& in : {lf, lf + "\x1a", crlf}) {
    const Converted converted = Convert(WriteTempFile(in, "typed.xyz"));
    ASSERT_EQ(converted.run.exitCode, 0) << converted.run.err;
    EXPECT_EQ(ReadFileBytes(converted.path), crlf);
    EXPECT_NE(converted.run.out.find(": 12 faces, 8 points in; 12 faces, 8 points out (kept as "
                                     "written)\n"),
              std::string::npos)
        << converted.run.out;
    EXPECT_NE(converted.run.out.find(": closed, every face clockwise seen from outside; runs in "
                                     "every program\n"),
              std::string::npos)
        << converted.run.out;
    // The note about line ends must appear for both LF inputs and stay away for the one that
    // already has CR LF, so the two conditions are compared with each other.
    EXPECT_EQ(converted.run.err.find("LF alone") != std::string::npos, in != crlf)
        << converted.run.err;
  }
  // An object file is repaired like any mesh: a face turned inside out is turned back, an
  // unused point goes, and --radius rescales it about its centre.
  std::string broken = lf;
  broken.replace(broken.find("1 3 2"), 5, "1 2 3");
  // Replacing zero characters inserts: the new text goes in just before the empty line that ends
  // the points, making 7 7 7 a ninth point that no face uses.
  broken.replace(broken.find("\n\nFACES:"), 0, "\n7 7 7");
  const Converted repaired =
      Convert(WriteTempFile(broken, "broken.xyz"), {"--radius", "100", "--verbose"});
  ExpectGoodObject(repaired);
  EXPECT_NE(repaired.run.out.find("1 face turned"), std::string::npos) << repaired.run.out;
  const ObjectFile file = ReadObjectFile(repaired.path);
  EXPECT_EQ(file.points.size(), 8u);
  EXPECT_GT(Radius(file), 95);
  // A cube's corner lies at its coordinate times the square root of 3, so 40 gives 69.3 before
  // rescaling. At 57 it is 98.7, while 58 would give 100.5 and pass the radius asked for.
  EXPECT_LE(Radius(file), 100);
  EXPECT_GT(SignedVolume6(file), 0);
}

TEST(ToolConvertTest, AnObjectFileThatTheLoaderRefusesSaysWhereAndWhy) {
  struct Case {
    std::string bytes;
    std::string said;
  } cases[] = {
      {"t\nPOINTS:\n1 2 3\n0 40000 0\n\nFACES:\n1 1 2\n\n",
       "line 4: a coordinate 40000 outside -32768..32767"},
      {"t\nPOINTS:\n1 2 3\n1.5 0 0\n\nFACES:\n1 1 2\n\n", "line 4: a coordinate that is not a"},
      {"t\nPOINTS:\n1 2 3\nFACES:\n1 1 2\n\n", "the points need an empty line after them"},
      {"just a title\n", "the file ends before a \"POINTS:\" line"},
  };
  for (const Case& c : cases) {
    const Converted converted = Convert(WriteTempFile(c.bytes, "typed.xyz"));
    EXPECT_EQ(converted.run.exitCode, 1) << c.bytes;
    EXPECT_NE(converted.run.err.find(c.said), std::string::npos) << converted.run.err;
    EXPECT_FALSE(std::filesystem::exists(converted.path));
  }
}

TEST(ToolConvertTest, AZUpFileStandsUprightByItsFormatsOwnUpAxis) {
  const std::string models = TestModels();
  if (models.empty()) GTEST_SKIP() << "the import library's test models are not installed";
  // A standing figure from Blender, whose frame has z up.
  const std::string in = models + "/BLEND/HUMAN.blend";
  const Converted upright = Convert(in);
  ExpectGoodObject(upright);
  EXPECT_NE(upright.run.out.find("; up z (Blender files are z-up)"), std::string::npos)
      << upright.run.out;
  const auto extent = Extent(ReadObjectFile(upright.path));
  // The factor of 2 leaves no doubt which axis is the long one, without tying the test to the
  // figure's exact proportions.
  EXPECT_GT(extent[1], 2 * std::max(extent[0], extent[2])) << "tallest along the screen's y";
  // Taken as y-up, it lies along the line of sight.
  const Converted lying = Convert(in, {"--up", "y"});
  ASSERT_EQ(lying.run.exitCode, 0) << lying.run.err;
  EXPECT_NE(lying.run.out.find("; up y (--up)"), std::string::npos) << lying.run.out;
  const auto along = Extent(ReadObjectFile(lying.path));
  // Without the turn, the source's z stays on the output's z, so the height that was along y in
  // the first run is now found there.
  EXPECT_GT(along[2], 2 * std::max(along[0], along[1]));
}
