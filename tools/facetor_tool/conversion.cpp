#include "tools/facetor_tool/conversion.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "tools/facetor_tool/analysis.h"
#include "tools/facetor_tool/commands.h"
#include "tools/facetor_tool/conversion_report.h"
#include "tools/facetor_tool/enclosing_ball.h"
#include "tools/facetor_tool/fit.h"
#include "tools/facetor_tool/input_file.h"
#include "tools/facetor_tool/mesh.h"
#include "tools/facetor_tool/object_write.h"
#include "tools/facetor_tool/progress.h"
#include "tools/facetor_tool/reduce.h"
#include "tools/facetor_tool/surface_distance.h"
#include "tools/facetor_tool/temp_file.h"

namespace tool {

namespace {

namespace fs = std::filesystem;

// Inputs from this size on are large enough to show progress on a terminal.
constexpr std::uintmax_t LargeInput = 1 << 20;

// Each failed run shrinks the next fit by this factor, this many times at most.
constexpr double ShrinkStep = 0.95;
constexpr int FitAttempts = 8;

// Reductions aiming at what fits after the back sides are added try this often.
constexpr int SidedReductions = 6;

// The first error the analysis found, for the message of a failed run.
std::string FirstError(const Analysis& analysis) {
  for (const Finding& finding : analysis.findings)
    if (finding.severity == Severity::Error) return finding.text;
  return "";
}

// The largest distance of a point from the centre.
double RadiusAbout(const Mesh& mesh, const Vec3& centre) {
  double radius = 0;
  for (const Vec3& p : mesh.points)
    radius = std::max(radius, std::hypot(p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]));
  return radius;
}

// The reduction to the engine's capacities into reduced, aiming below them when back sides will
// be added so that the doubled mesh still fits; open says which faces of the source lie in open
// parts, which --sides auto doubles.
Reduction ReduceForSides(const Mesh& source, const std::vector<bool>& open, Mesh& reduced,
                         const ConvertOptions& options, Progress& progress) {
  std::size_t faces = options.maxFaces, points = options.maxPoints;
  {
    const SidedCounts counts = CountSided(
        source, options.sides == Sides::Auto
                    ? open
                    : std::vector<bool>(source.faces.size(), options.sides == Sides::Two));
    const double whole = static_cast<double>(source.faces.size());
    if (counts.doubledFaces > 0) {
      // The share of the faces that will count twice sets the first aim.
      faces = static_cast<std::size_t>(static_cast<double>(faces) * whole /
                                       static_cast<double>(counts.faces));
      points = static_cast<std::size_t>(static_cast<double>(points) *
                                        static_cast<double>(UsedPointCount(source)) /
                                        static_cast<double>(counts.points));
    }
  }
  Reduction reduction;
  for (int attempt = 0; attempt < SidedReductions; ++attempt) {
    reduction = Reduce(source, reduced, std::max<std::size_t>(faces, 1),
                       std::max<std::size_t>(points, 3), progress);
    const SidedCounts counts = CountSided(reduced, BackSided(reduced.faces, options.sides));
    if (counts.faces <= options.maxFaces && counts.points <= options.maxPoints) break;
    faces = std::min(faces - 1, static_cast<std::size_t>(static_cast<double>(faces) *
                                                         static_cast<double>(options.maxFaces) /
                                                         static_cast<double>(counts.faces) * 0.98));
    points =
        std::min(points - 1, static_cast<std::size_t>(static_cast<double>(points) *
                                                      static_cast<double>(options.maxPoints) /
                                                      static_cast<double>(counts.points) * 0.98));
  }
  return reduction;
}

// A reduction under the options from the oriented mesh, whose faces in open parts are open, and
// how far it moves the surface.
ReductionTrial TryReduction(const Mesh& oriented, const std::vector<bool>& open, double modelRadius,
                            const ConvertOptions& options, Progress& progress) {
  ReductionTrial trial;
  trial.reduction = ReduceForSides(oriented, open, trial.mesh, options, progress);
  // The simplifier's own measure misses the parts it flattened or left out: every source point
  // is also measured to the nearest face of the result.
  if (trial.reduction.reduced && !trial.reduction.cut && !trial.mesh.faces.empty()) {
    progress.Step("measuring how far " + std::to_string(oriented.points.size()) + " points moved");
    trial.reduction.deviation =
        std::max(trial.reduction.deviation, FarthestFrom(oriented.points, trial.mesh));
  }
  trial.percent = trial.reduction.cut ? INFINITY
                  : modelRadius > 0   ? 100 * trial.reduction.deviation / modelRadius
                                      : 0;
  trial.sided = CountSided(trial.mesh, BackSided(trial.mesh.faces, options.sides)).doubledFaces > 0;
  return trial;
}

// The title line: the one asked for, an object file's own, or the name of IN, with the counts
// added to the first and the last; pointsIn is the count of the source's points after welding.
std::string TitleLine(const ConvertOptions& options, const Imported& imported, std::size_t pointsIn,
                      const IntMesh& mesh) {
  const std::string counts = std::to_string(mesh.faces.size()) + " faces, " +
                             std::to_string(mesh.points.size()) + " points (from " +
                             std::to_string(imported.faces) + " faces, " +
                             std::to_string(pointsIn) + " points)";
  if (!options.title.empty()) return SafeTitle(options.title, 60) + ": " + counts;
  if (imported.objectFile) return imported.title.empty() ? "object" : imported.title;
  return SafeTitle(fs::path(options.in).filename().string(), 60) + ": " + counts;
}

}  // namespace

std::vector<OptionSpec> ConversionOptionSpecs() {
  return {{"--help", false},  {"--faces", true},     {"--flat", false},   {"--up", true},
          {"--radius", true}, {"--title", true},     {"--sides", true},   {"--max-deviation", true},
          {"--force", false}, {"--progress", false}, {"--no-run", false}, {"--verbose", false}};
}

void ReadConversionOptions(const CommandLine& line, ConvertOptions& options) {
  if (auto faces = line.Value("--faces"))
    options.maxFaces = static_cast<std::size_t>(WholeNumber("--faces", *faces, 1, MaxFaces));
  if (line.Has("--flat")) options.maxPoints = MaxPointsFlat;
  if (auto up = line.Value("--up")) {
    options.up = ParseUpAxis(*up);
    if (!options.up) throw UsageError{"--up needs x, y, z, -x, -y or -z, not \"" + *up + "\""};
  }
  if (auto radius = line.Value("--radius")) options.radius = Number("--radius", *radius, 1, 250);
  if (auto sides = line.Value("--sides")) {
    const std::optional<Sides> parsed = ParseSides(*sides);
    if (!parsed) throw UsageError{"--sides needs auto, one or two, not \"" + *sides + "\""};
    options.sides = *parsed;
  }
  if (auto limit = line.Value("--max-deviation"))
    options.maxDeviation = Number("--max-deviation", *limit, 0, 100);
  options.force = line.Has("--force");
  if (auto title = line.Value("--title")) options.title = *title;
  options.progress = line.Has("--progress");
  options.run = !line.Has("--no-run");
  options.verbose = line.Has("--verbose");
}

int RunConversion(ConvertOptions options, std::FILE* summaryTo) {
  const Messages say(options.command);
  std::error_code error;
  const std::string inName = Printable(options.in), outName = Printable(options.out);
  if (auto problem = InputProblem(options.in, UINTMAX_MAX))
    return say.Fail("cannot convert " + inName + ": " + *problem);
  // OUT that is standard output itself (/dev/stdout onto a file) is written as - is: replacing
  // the file would leave standard output, and the summary, on the file it replaced.
  const bool outIsStandardOutput = IsStandardOutput(options.out);
  const bool toStandardOutput =
      options.out == "-" || (outIsStandardOutput && fs::is_regular_file(options.out, error));
  const OutputPlace place = toStandardOutput ? OutputPlace{"-", StandardOutputProblem(options.in)}
                                             : PlaceOfOutput(options.in, options.out);
  if (place.problem) {
    return say.Fail("cannot write " + outName + ": " + *place.problem +
                    (outIsStandardOutput && !toStandardOutput
                         ? "; OUT - writes the object to standard output"
                         : ""));
  }

  const bool large = fs::file_size(options.in, error) >= LargeInput && !error;
  Progress progress(options.progress || (large && isatty(STDERR_FILENO)),
                    isatty(STDERR_FILENO) != 0);

  std::string reason;
  std::optional<Imported> imported = ImportMesh(options.in, options.up, progress, reason);
  if (!imported) {
    progress.Finish();
    return say.Fail("cannot convert " + inName + ": " + reason);
  }
  Mesh mesh = std::move(imported->mesh);
  const std::size_t pointsIn = mesh.points.size();
  // An object file keeps its own places and size unless a radius is asked for.
  bool keep = imported->objectFile && !options.radius;

  progress.Step("orienting " + std::to_string(mesh.faces.size()) + " faces");
  Orientation first;
  std::vector<bool> open;  // the faces in open parts, which --sides auto doubles
  {
    const Neighbours neighbours = NeighboursOf(mesh.faces);
    first = Orient(mesh, false, neighbours);
    open = OpenFaces(mesh.faces, neighbours);
  }
  const std::size_t facesBefore = mesh.faces.size();
  double modelRadius = 0;
  if (facesBefore > options.maxFaces || UsedPointCount(mesh) > options.maxPoints ||
      options.sides != Sides::One)
    modelRadius = RadiusAbout(mesh, EnclosingCentre(mesh.points));
  ReductionTrial trial = TryReduction(mesh, open, modelRadius, options, progress);
  if (!trial.Passes(options) && !options.force) {
    const auto attempt = [&](const ConvertOptions& other) {
      return TryReduction(mesh, open, modelRadius, other, progress);
    };
    const int code = RefuseReduction(say, options, trial, imported->faces, facesBefore, attempt);
    progress.Finish();
    return code;
  }
  mesh = std::move(trial.mesh);
  const Reduction& reduction = trial.reduction;
  const double percent = trial.percent;
  const std::size_t facesReduced = mesh.faces.size();
  progress.Step("orienting the reduced mesh");
  Orientation orientation = Orient(mesh, true);
  orientation.turned += first.turned;

  TempFile candidate("", "facetor-tool-", ".xyz");
  if (options.run && !candidate.ok())
    return say.Fail("cannot make a temporary file: " + std::string(std::strerror(errno)));
  const SidedCounts sidedCounts = CountSided(mesh, BackSided(mesh.faces, options.sides));
  Fit fit;
  std::string text;
  bool verified = false, flatOnly = false;
  std::string failure, keptFailure;
  for (int attempt = 0, shrinks = 0; attempt < FitAttempts + 1 && !verified; ++attempt) {
    progress.Step("fitting " + std::to_string(mesh.faces.size()) + " faces");
    FitGoal goal;
    goal.radius = options.radius.value_or(ScreenFillingRadius());
    goal.keep = keep;
    goal.sides = options.sides;
    goal.maxFacesOut = options.maxFaces;
    goal.maxPointsOut = options.maxPoints;
    // Split edges may use what the back sides leave free, twice over where they are doubled.
    goal.maxFaces =
        mesh.faces.size() + (options.maxFaces - std::min(options.maxFaces, sidedCounts.faces)) / 2;
    goal.maxPoints = UsedPointCount(mesh) +
                     (options.maxPoints - std::min(options.maxPoints, sidedCounts.points)) / 2;
    for (int k = 0; k < shrinks; ++k) goal.shrink *= ShrinkStep;
    fit = FitMesh(mesh, goal);
    if (fit.mesh.faces.empty()) {
      progress.Finish();
      return say.Fail("cannot convert " + inName + ": no face keeps an area on the grid");
    }
    text = ObjectFileText(TitleLine(options, *imported, pointsIn, fit.mesh), fit.mesh);
    flatOnly = fit.mesh.points.size() > static_cast<std::size_t>(MaxPointsGouraud);
    if (keep && !fit.withinLimits) {
      keep = false;
      keptFailure = "as written a face breaks a 16-bit limit of the programs";
      continue;
    }
    if (!options.run) break;
    if (!candidate.Write(text, reason)) {
      progress.Finish();
      return say.Fail("cannot write the temporary file " + candidate.path() + ": " + reason);
    }
    progress.Step("running the programs for " + std::to_string(FramesPerTurn) + " frames");
    AnalysisOptions analysisOptions;
    analysisOptions.flatOnly = flatOnly;
    const Analysis analysis = Analyse(candidate.path(), analysisOptions);
    verified = !analysis.HasErrors();
    if (!verified) {
      failure = FirstError(analysis);
      if (keep) {
        keep = false;
        keptFailure = "as written it stops a program: " + failure;
      } else {
        ++shrinks;
      }
      continue;
    }
    for (const Verdict& verdict : analysis.verdicts) {
      if (verdict.startsUp && !verdict.ran && options.run) {
        say.Note("the result was not run: " + verdict.summary);
        options.run = false;
      }
    }
  }
  progress.Finish();
  if (options.run && !verified)
    return say.Fail("the result still stops a program after " + std::to_string(FitAttempts) +
                    " smaller fits: " + failure);
  if (toStandardOutput ? !WriteStandardOutput(text, reason)
                       : !WriteFileAtomically(place.path, text, reason))
    return say.Fail("cannot write " + (toStandardOutput ? "standard output" : outName) + ": " +
                    reason);

  for (const std::string& refused : imported->refused) say.Note(inName + " " + refused);
  Notes(say, *imported, reduction, fit, !keptFailure.empty() ? keptFailure : "", flatOnly);
  const Outcome outcome{*imported,   pointsIn, facesBefore, facesReduced, reduction, percent,
                        orientation, fit,      keep,        options.run,  flatOnly};
  std::fputs(Summary(options, outcome).c_str(), toStandardOutput ? stderr : summaryTo);
  return ExitOk;
}

}  // namespace tool
