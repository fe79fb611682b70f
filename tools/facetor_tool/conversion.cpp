#include "tools/facetor_tool/conversion.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <sstream>
#include <system_error>

#include "tools/facetor_tool/analysis.h"
#include "tools/facetor_tool/commands.h"
#include "tools/facetor_tool/fit.h"
#include "tools/facetor_tool/input_file.h"
#include "tools/facetor_tool/mesh.h"
#include "tools/facetor_tool/object_write.h"
#include "tools/facetor_tool/progress.h"
#include "tools/facetor_tool/reduce.h"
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

// "1 face", "2 faces".
std::string Count(std::size_t n, const std::string& word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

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

// Writes the conversion's messages, all starting with the command's name.
class Messages {
 public:
  explicit Messages(const std::string& command) : prefix_("facetor_tool " + command + ": ") {}
  // A note about the conversion on stderr.
  void Note(const std::string& text) const {
    std::fprintf(stderr, "%snote: %s\n", prefix_.c_str(), text.c_str());
  }
  // Fails the conversion with a reason; gives the exit code.
  int Fail(const std::string& text) const {
    std::fprintf(stderr, "%s%s\n", prefix_.c_str(), text.c_str());
    return ExitProblems;
  }

 private:
  std::string prefix_;
};

// The reduction to the engine's capacities, aiming below them when back sides will be added
// so that the doubled mesh still fits.
Reduction ReduceForSides(Mesh& mesh, const ConvertOptions& options, Progress& progress) {
  const Mesh original = mesh;
  std::size_t faces = options.maxFaces, points = options.maxPoints;
  {
    const SidedCounts counts = CountSided(mesh, BackSided(mesh.faces, options.sides));
    const double whole = static_cast<double>(mesh.faces.size());
    if (counts.doubledFaces > 0) {
      // The share of the faces that will count twice sets the first aim.
      faces = static_cast<std::size_t>(static_cast<double>(faces) * whole /
                                       static_cast<double>(counts.faces));
      points = static_cast<std::size_t>(static_cast<double>(points) *
                                        static_cast<double>(UsedPointCount(mesh)) /
                                        static_cast<double>(counts.points));
    }
  }
  Reduction reduction;
  for (int attempt = 0; attempt < SidedReductions; ++attempt) {
    mesh = original;
    reduction =
        Reduce(mesh, std::max<std::size_t>(faces, 1), std::max<std::size_t>(points, 3), progress);
    const SidedCounts counts = CountSided(mesh, BackSided(mesh.faces, options.sides));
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

// What would let a reduction stay within the deviation limit, as one phrase; pointsBind when
// the points, not the faces, held the reduction down.
std::string WhatWouldHelp(const ConvertOptions& options, double percent, bool sided,
                          bool pointsBind) {
  std::string help;
  if (pointsBind && options.maxPoints < static_cast<std::size_t>(MaxPointsFlat))
    help += "--flat (1200 points, for facetor_flat only), ";
  if (!pointsBind && options.maxFaces < static_cast<std::size_t>(MaxFaces))
    help += "more --faces (up to 800), ";
  if (sided) help += "--sides one (the back sides count twice), ";
  help += "a mesh of fewer parts or fewer details, ";
  if (std::isfinite(percent)) help += "--max-deviation " + std::to_string(long(percent) + 1) + ", ";
  return help + "or --force to write it anyway";
}

// Refuses a reduction that moves the surface too far: which limit it broke, and what would help.
// Sided tells that the reduction left room for back sides.
int RefuseReduction(const Messages& say, const ConvertOptions& options, const Reduction& reduction,
                    double percent, std::size_t facesBefore, std::size_t facesAfter, bool sided,
                    bool pointsBind) {
  const std::string fits = "fit " + std::to_string(options.maxFaces) + " faces and " +
                           std::to_string(options.maxPoints) + " points" +
                           (sided ? " with the back sides" : "");
  std::string limit;
  if (reduction.cut) {
    limit = "the simplifier cannot " + fits + " without leaving parts out";
  } else {
    limit = "reducing " + std::to_string(facesBefore) + " faces to " + std::to_string(facesAfter) +
            " to " + fits + " deviates " + Fixed(percent, 1) +
            "% of the model's radius, beyond the limit of " + Fixed(options.maxDeviation, 1) +
            "% (--max-deviation)";
  }
  say.Fail("cannot convert " + Printable(options.in) + ": " + limit + "; nothing was written");
  return say.Fail("what would help: " + WhatWouldHelp(options, percent, sided, pointsBind));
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

// The notes on stderr about what the conversion left out or changed on the way.
void Notes(const Messages& say, const Imported& imported, const Reduction& reduction,
           const Fit& fit, const std::string& keptFailure, bool flatOnly) {
  if (imported.lfLineEnds) say.Note("lines that ended with LF alone now end with CR LF");
  if (imported.outsideFaces > 0)
    say.Note(Count(imported.outsideFaces, "face") + " naming a point the file does not give " +
             (imported.outsideFaces == 1 ? "was" : "were") + " left out");
  if (!keptFailure.empty()) say.Note(keptFailure + "; it was scaled to fit");
  if (imported.skipped > 0)
    say.Note(std::to_string(imported.skipped) + " points and lines of the source make no faces");
  if (reduction.sloppy)
    say.Note("the shape-keeping simplification stopped short; a coarser one reached the count");
  if (fit.collapsed > 0)
    say.Note(Count(fit.collapsed, "face") + " too small for the integer grid " +
             (fit.collapsed == 1 ? "was" : "were") + " left out");
  if (flatOnly) say.Note("only facetor_flat holds more than 700 points");
}

// What a finished conversion did, for its summary line.
struct Outcome {
  const Imported& imported;
  std::size_t pointsIn;
  const Reduction& reduction;
  double percent;  // the reduction's deviation in percent of the model's radius
  const Orientation& orientation;
  const Fit& fit;
  bool kept;  // an object file's places and size were kept
  bool run;
  bool flatOnly;
};

// The summary line: counts in and out, the reduction, what was left out, the scale, the up axis,
// the orientation, the sides and the programs that run it.
std::string SummaryLine(const ConvertOptions& options, const Outcome& done) {
  const Fit& fit = done.fit;
  std::string summary = Printable(options.in) + ": " + Count(done.imported.faces, "face") + ", " +
                        Count(done.pointsIn, "point") + " in; " +
                        Count(fit.mesh.faces.size(), "face") + ", " +
                        Count(fit.mesh.points.size(), "point") + " out";
  if (done.reduction.reduced) {
    summary += " (simplified, deviation " +
               (done.reduction.cut ? std::string("unknown: faces were left out")
                                   : Fixed(done.percent, 2) + "% of the radius") +
               (done.percent > options.maxDeviation ? ", beyond --max-deviation, forced" : "") +
               ")";
  }
  if (done.imported.unusable > 0) {
    summary += "; " + Count(done.imported.unusable, "point") +
               " not finite or beyond 1e60 left out with " +
               Count(done.imported.unusableFaces, "face");
  }
  if (done.kept) {
    summary += "; kept as written, radius " + Fixed(fit.radius, 1);
  } else {
    summary += "; scale " + ScaleText(fit.scale) + ", radius " + Fixed(fit.radius, 1);
  }
  if (fit.faceLimited) summary += " (held down by the largest faces)";
  if (fit.splits > 0) summary += ", " + Count(fit.splits, "edge") + " split";
  summary += "; up " + UpAxisName(done.imported.up) + " (" + done.imported.upWhy + ")";
  summary += "; " + done.orientation.Phrase();
  if (fit.backSides > 0) {
    summary += "; two-sided: " + Count(fit.backSides, "face") +
               (options.sides == Sides::Two ? " (--sides two)"
                                            : " of open parts, which the programs would drop "
                                              "seen from behind,") +
               " also written reversed on points of their own";
  } else if (fit.backSidesLeftOut) {
    summary += "; one-sided: the back sides would not fit " + std::to_string(options.maxFaces) +
               " faces and " + std::to_string(options.maxPoints) + " points";
  } else {
    summary +=
        options.sides == Sides::One ? "; one-sided (--sides one)" : "; one-sided: no part is open";
  }
  summary += done.run ? (done.flatOnly ? "; runs in facetor_flat" : "; runs in every program")
                      : "; not run";
  return summary + " -> " + Printable(options.out);
}

}  // namespace

std::vector<OptionSpec> ConversionOptionSpecs() {
  return {{"--help", false},  {"--faces", true},     {"--flat", false},  {"--up", true},
          {"--radius", true}, {"--title", true},     {"--sides", true},  {"--max-deviation", true},
          {"--force", false}, {"--progress", false}, {"--no-run", false}};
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
}

int RunConversion(ConvertOptions options, std::FILE* summaryTo) {
  const Messages say(options.command);
  const std::string inName = Printable(options.in), outName = Printable(options.out);
  if (auto problem = InputProblem(options.in, UINTMAX_MAX))
    return say.Fail("cannot convert " + inName + ": " + *problem);
  if (auto problem = OutputProblem(options.in, options.out))
    return say.Fail("cannot write " + outName + ": " + *problem);

  std::error_code error;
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
  Orientation first = Orient(mesh);
  const std::size_t facesBefore = mesh.faces.size();
  double modelRadius = 0;
  if (facesBefore > options.maxFaces || UsedPointCount(mesh) > options.maxPoints ||
      options.sides != Sides::One)
    modelRadius = RadiusAbout(mesh, EnclosingCentre(mesh.points));
  const Reduction reduction = ReduceForSides(mesh, options, progress);
  const double percent = reduction.cut     ? INFINITY
                         : modelRadius > 0 ? 100 * reduction.deviation / modelRadius
                                           : 0;
  if (reduction.reduced && percent > options.maxDeviation && !options.force) {
    progress.Finish();
    const bool pointsBind =
        static_cast<double>(pointsIn) / static_cast<double>(options.maxPoints) >
        static_cast<double>(facesBefore) / static_cast<double>(options.maxFaces);
    const bool sided = CountSided(mesh, BackSided(mesh.faces, options.sides)).doubledFaces > 0;
    return RefuseReduction(say, options, reduction, percent, facesBefore, mesh.faces.size(), sided,
                           pointsBind);
  }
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
  if (!WriteFileAtomically(options.out, text, reason))
    return say.Fail("cannot write " + outName + ": " + reason);

  Notes(say, *imported, reduction, fit, !keptFailure.empty() ? keptFailure : "", flatOnly);
  Outcome outcome{*imported, pointsIn, reduction,   percent, orientation,
                  fit,       keep,     options.run, flatOnly};
  const std::string summary = SummaryLine(options, outcome);
  std::fprintf(summaryTo, "%s\n", summary.c_str());
  return ExitOk;
}

}  // namespace tool
