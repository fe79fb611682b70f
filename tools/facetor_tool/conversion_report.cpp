#include "tools/facetor_tool/conversion_report.h"

#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>

#include "tools/facetor_tool/commands.h"
#include "tools/facetor_tool/engine_facts.h"

namespace tool {

namespace {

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

}  // namespace

void Messages::Note(const std::string& text) const {
  std::fprintf(stderr, "%snote: %s\n", prefix_.c_str(), text.c_str());
}

int Messages::Fail(const std::string& text) const {
  std::fprintf(stderr, "%s%s\n", prefix_.c_str(), text.c_str());
  return ExitProblems;
}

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

}  // namespace tool
