// The convert command: a mesh file in, an object file out that every program shows.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <sstream>
#include <system_error>

#include "tools/facetor_tool/analysis.h"
#include "tools/facetor_tool/cli.h"
#include "tools/facetor_tool/commands.h"
#include "tools/facetor_tool/fit.h"
#include "tools/facetor_tool/import.h"
#include "tools/facetor_tool/mesh.h"
#include "tools/facetor_tool/object_write.h"
#include "tools/facetor_tool/progress.h"
#include "tools/facetor_tool/reduce.h"

namespace tool {

namespace {

namespace fs = std::filesystem;

// Inputs from this size on are large enough to show progress on a terminal.
constexpr std::uintmax_t LargeInput = 1 << 20;

// Each failed run shrinks the next fit by this factor, this many times at most.
constexpr double ShrinkStep = 0.95;
constexpr int FitAttempts = 8;

struct ConvertOptions {
  std::string in, out;
  std::size_t maxFaces = MaxFaces;
  std::size_t maxPoints = MaxPointsGouraud;
  UpAxis up = UpAxis::PlusY;
  double radius = 0;
  std::string title;
  bool progress = false;
  bool run = true;
};

// Prints a note about the conversion on stderr.
void Note(const std::string& text) {
  std::fprintf(stderr, "facetor_tool convert: note: %s\n", text.c_str());
}

// Fails the conversion with a reason; gives the exit code.
int Fail(const std::string& text) {
  std::fprintf(stderr, "facetor_tool convert: %s\n", text.c_str());
  return ExitProblems;
}

// A number with so many decimals.
std::string Fixed(double value, int digits) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(digits) << value;
  return text.str();
}

// A scale in few significant digits, whatever its size.
std::string ScaleText(double scale) {
  std::ostringstream text;
  text << std::setprecision(4) << scale;
  return text.str();
}

// A temporary object file path, removed when this goes.
class TempObjectFile {
 public:
  TempObjectFile() {
    std::error_code error;
    fs::path base = fs::temp_directory_path(error);
    if (error) base = "/tmp";
    path_ = (base / ("facetor-tool-" + std::to_string(getpid()) + ".xyz")).string();
  }
  ~TempObjectFile() {
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
  TempObjectFile(const TempObjectFile&) = delete;
  TempObjectFile& operator=(const TempObjectFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Reads the command line of convert.
ConvertOptions ParseConvert(const CommandLine& line) {
  ConvertOptions options;
  if (line.operands.size() < 2) throw UsageError{"IN and OUT.xyz are both needed"};
  if (line.operands.size() > 2) throw UsageError{"only IN and OUT.xyz are taken"};
  options.in = line.operands[0];
  options.out = line.operands[1];
  if (auto faces = line.Value("--faces"))
    options.maxFaces = static_cast<std::size_t>(WholeNumber("--faces", *faces, 1, MaxFaces));
  if (line.Has("--flat")) options.maxPoints = MaxPointsFlat;
  if (auto up = line.Value("--up")) {
    auto axis = ParseUpAxis(*up);
    if (!axis) throw UsageError{"--up needs x, y, z, -x, -y or -z, not \"" + *up + "\""};
    options.up = *axis;
  }
  options.radius = ScreenFillingRadius();
  if (auto radius = line.Value("--radius")) options.radius = Number("--radius", *radius, 1, 250);
  options.title = fs::path(options.in).filename().string();
  if (auto title = line.Value("--title")) options.title = *title;
  options.progress = line.Has("--progress");
  options.run = !line.Has("--no-run");
  return options;
}

// The first error the analysis found, for the message of a failed run.
std::string FirstError(const Analysis& analysis) {
  for (const Finding& finding : analysis.findings)
    if (finding.severity == Severity::Error) return finding.text;
  return "";
}

}  // namespace

int ConvertCommand(const std::vector<std::string>& words) {
  ConvertOptions options;
  try {
    const CommandLine line = ParseCommandLine(words, {{"--help", false},
                                                      {"--faces", true},
                                                      {"--flat", false},
                                                      {"--up", true},
                                                      {"--radius", true},
                                                      {"--title", true},
                                                      {"--progress", false},
                                                      {"--no-run", false}});
    if (line.Has("--help")) {
      std::fputs(HelpText("convert").c_str(), stdout);
      return ExitOk;
    }
    options = ParseConvert(line);
  } catch (const UsageError& mistake) {
    const std::string help = HelpText("convert");
    std::fprintf(stderr, "facetor_tool convert: %s\n%s\nTry 'facetor_tool convert --help'.\n",
                 mistake.message.c_str(), help.substr(0, help.find('\n')).c_str());
    return ExitUsage;
  }

  std::error_code error;
  const bool large = fs::file_size(options.in, error) >= LargeInput && !error;
  Progress progress(options.progress || (large && isatty(STDERR_FILENO)),
                    isatty(STDERR_FILENO) != 0);

  std::string reason;
  std::optional<Imported> imported = ImportMesh(options.in, options.up, progress, reason);
  if (!imported) {
    progress.Finish();
    return Fail("cannot convert " + Printable(options.in) + ": " + reason);
  }
  Mesh mesh = std::move(imported->mesh);
  const std::size_t facesIn = imported->faces, pointsIn = mesh.points.size();

  progress.Step("orienting " + std::to_string(mesh.faces.size()) + " faces");
  Orientation first = Orient(mesh);
  const Reduction reduction = Reduce(mesh, options.maxFaces, options.maxPoints, progress);
  progress.Step("orienting the reduced mesh");
  Orientation orientation = Orient(mesh, true);
  orientation.turned += first.turned;

  TempObjectFile candidate;
  Fit fit;
  std::string text;
  bool verified = false, flatOnly = false;
  std::string failure;
  for (int attempt = 0; attempt < FitAttempts && !verified; ++attempt) {
    progress.Step("fitting " + std::to_string(mesh.faces.size()) + " faces");
    FitGoal goal;
    goal.radius = options.radius;
    goal.maxFaces = options.maxFaces;
    goal.maxPoints = options.maxPoints;
    for (int k = 0; k < attempt; ++k) goal.shrink *= ShrinkStep;
    fit = FitMesh(mesh, goal);
    if (fit.mesh.faces.empty()) {
      progress.Finish();
      return Fail("cannot convert " + Printable(options.in) +
                  ": no face keeps an area on the grid");
    }
    const std::string counts = std::to_string(fit.mesh.faces.size()) + " faces, " +
                               std::to_string(fit.mesh.points.size()) + " points (from " +
                               std::to_string(facesIn) + " faces, " + std::to_string(pointsIn) +
                               " points)";
    text = ObjectFileText(SafeTitle(options.title, 60) + ": " + counts, fit.mesh);
    flatOnly = fit.mesh.points.size() > static_cast<std::size_t>(MaxPointsGouraud);
    if (!options.run) break;
    if (!WriteFileAtomically(candidate.path(), text, reason)) {
      progress.Finish();
      return Fail("cannot write a temporary file " + candidate.path() + ": " + reason);
    }
    progress.Step("running the programs for " + std::to_string(FramesPerTurn) + " frames");
    AnalysisOptions analysisOptions;
    analysisOptions.flatOnly = flatOnly;
    const Analysis analysis = Analyse(candidate.path(), analysisOptions);
    verified = !analysis.HasErrors();
    if (!verified) {
      failure = FirstError(analysis);
      continue;
    }
    for (const Verdict& verdict : analysis.verdicts) {
      if (verdict.startsUp && !verdict.ran && options.run) {
        Note("the result was not run: " + verdict.summary);
        options.run = false;
      }
    }
  }
  progress.Finish();
  if (options.run && !verified)
    return Fail("the result still stops a program after " + std::to_string(FitAttempts) +
                " smaller fits: " + failure);
  if (!WriteFileAtomically(options.out, text, reason))
    return Fail("cannot write " + Printable(options.out) + ": " + reason);

  if (imported->skipped > 0)
    Note(std::to_string(imported->skipped) + " points and lines of the source make no faces");
  if (reduction.sloppy)
    Note("the shape-keeping simplification stopped short; a coarser one reached the count");
  if (fit.collapsed > 0)
    Note(std::to_string(fit.collapsed) + " faces too small for the integer grid were left out");
  if (flatOnly) Note("only facetor_flat holds more than 700 points");

  std::string summary = Printable(options.in) + ": " + std::to_string(facesIn) + " faces, " +
                        std::to_string(pointsIn) + " points in; " +
                        std::to_string(fit.mesh.faces.size()) + " faces, " +
                        std::to_string(fit.mesh.points.size()) + " points out";
  if (reduction.reduced)
    summary += " (simplified, deviation " + Fixed(reduction.error * 100, 2) + "%)";
  summary += "; scale " + ScaleText(fit.scale) + ", radius " + Fixed(fit.radius, 1);
  if (fit.faceLimited) summary += " (held down by the largest faces)";
  if (fit.splits > 0) summary += ", " + std::to_string(fit.splits) + " edges split";
  summary += "; " + orientation.Phrase();
  summary +=
      options.run ? (flatOnly ? "; runs in facetor_flat" : "; runs in every program") : "; not run";
  summary += " -> " + Printable(options.out);
  std::printf("%s\n", summary.c_str());
  return ExitOk;
}

}  // namespace tool
