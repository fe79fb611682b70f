/*
 * Puts the outcome of a conversion into words: why a reduction was refused, the notes on what was
 * changed or left out, and the closing summary. The refusal does more than print: it calls back
 * into the reduction with changed options, so that the remedies it offers carry deviations that
 * were measured. Messages writes to stderr at once under its prefix, while Summary only builds a
 * string and leaves the choice of stream to its caller.
 */
#include "tools/facetor_tool/conversion_report.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>
#include <vector>

#include "tools/facetor_tool/commands.h"
#include "tools/facetor_tool/engine_facts.h"
#include "tools/facetor_tool/shape.h"

namespace tool {

namespace {

// A number with so many decimals.
std::string Fixed(double value, int digits) {
  std::ostringstream text;
  // Trailing zeros stay: 5 with one digit gives "5.0".
  text << std::fixed << std::setprecision(digits) << value;
  return text.str();
}

// A scale in few significant digits, whatever its size.
std::string ScaleText(double scale) {
  std::ostringstream text;
  // Without std::fixed the precision counts significant digits: 0.00012346 gives "0.0001235" and
  // 12345.6 gives "1.235e+04".
  text << std::setprecision(4) << scale;
  return text.str();
}

// The texts joined by the separator.
std::string Join(const std::vector<std::string>& texts, const std::string& separator) {
  std::string joined;
  for (const std::string& text : texts) joined += (joined.empty() ? "" : separator) + text;
  return joined;
}

// "1 face", "2 faces".
std::string Count(std::size_t n, const std::string& word) {
  // Only an "s" is added, at the very end, so the word must have a regular plural and end with its
  // noun, as "repeated face" does. Zero takes the plural.
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// One change of the options that may let a reduction pass.
struct Remedy {
  std::string words;  // as typed: "--flat"
  std::string why;    // what it means, or empty
  // Changes the options it is given, which are a copy made for one trial.
  std::function<void(ConvertOptions&)> apply;
};

// The remedies that apply to a refused reduction under the options.
std::vector<Remedy> Remedies(const ConvertOptions& options, const ReductionTrial& refused) {
  // Each remedy sets a field of its own, so the order in which a combination applies them does not
  // matter. One whose setting is already in force is left out, since trying it would repeat the
  // refused reduction.
  std::vector<Remedy> remedies;
  if (options.maxPoints < static_cast<std::size_t>(MaxPointsFlat)) {
    remedies.push_back({"--flat", "up to 1200 points, which only facetor_flat holds",
                        [](ConvertOptions& o) { o.maxPoints = MaxPointsFlat; }});
  }
  if (options.maxFaces < static_cast<std::size_t>(MaxFaces)) {
    remedies.push_back({"--faces " + std::to_string(MaxFaces), "",
                        [](ConvertOptions& o) { o.maxFaces = MaxFaces; }});
  }
  if (refused.sided && options.sides != Sides::One) {
    remedies.push_back({"--sides one",
                        "no back sides, which count twice; open parts vanish "
                        "seen from behind",
                        [](ConvertOptions& o) { o.sides = Sides::One; }});
  }
  return remedies;
}

// The smallest whole limit in percent that a deviation keeps, or 0 when none of 0..100 does.
long LimitFor(double percent) {
  // A reduction that left parts out has an infinite percent; no limit admits it, and converting
  // infinity to long would be undefined.
  if (!std::isfinite(percent)) return 0;
  // 7.3 gives 8 and 99.5 gives 100; 100 gives 101, which --max-deviation does not take, hence the
  // 0.
  const long limit = static_cast<long>(std::floor(percent)) + 1;
  return limit <= 100 ? limit : 0;
}

}  // namespace

void Messages::Note(const std::string& text) const {
  // The text goes through %s and not as the format itself, because these messages hold percent
  // signs and file names.
  std::fprintf(stderr, "%snote: %s\n", prefix_.c_str(), text.c_str());
}

// Prints and hands back the exit code without ending the process, so that a caller can write
// "return say.Fail(...)".
int Messages::Fail(const std::string& text) const {
  std::fprintf(stderr, "%s%s\n", prefix_.c_str(), text.c_str());
  return ExitProblems;
}

// Prints two lines, the refusal and then what would help, and returns the exit code of a failure.
// Between them it calls attempt up to seven times with three remedies, each call a whole reduction
// of the source, so a large mesh can take a while here. The caller must not have finished its
// progress display before this, as the trials report to it.
int RefuseReduction(const Messages& say, const ConvertOptions& options,
                    const ReductionTrial& refused, std::size_t faces, std::size_t cleaned,
                    const std::function<ReductionTrial(const ConvertOptions&)>& attempt) {
  const std::string fits = "fit " + std::to_string(options.maxFaces) + " faces and " +
                           std::to_string(options.maxPoints) + " points" +
                           (refused.sided ? " with room for the back sides of its open parts" : "");
  // The source's count, as the summary gives it, and the one the simplifier starts from, as the
  // progress gives it, when welding and cleaning changed it.
  std::string its = "its " + Count(faces, "face");
  // For example "its 5000 faces (4800 once welded and cleaned)".
  if (cleaned != faces) its += " (" + std::to_string(cleaned) + " once welded and cleaned)";
  std::string limit;
  // With parts left out the percent is infinite, so this wording gives no deviation.
  if (refused.reduction.cut) {
    limit =
        "the simplifier cannot bring " + its + " down to " + fits + " without leaving parts out";
  } else {
    limit = "to " + fits + ", " + its + " would become " +
            std::to_string(refused.mesh.faces.size()) + ", which moves the surface by " +
            Fixed(refused.percent, 1) + "% of the model's radius, beyond the limit of " +
            Fixed(options.maxDeviation, 1) + "% (--max-deviation)";
  }
  say.Fail("cannot convert " + Printable(options.in) + ": " + limit + "; nothing was written");

  // Every combination of the remedies, fewest first; one holding a combination that passed adds
  // nothing to it.
  const std::vector<Remedy> remedies = Remedies(options, refused);
  std::vector<std::string> offers;
  std::vector<unsigned> passed;
  // Tracks the best trial that still failed. It starts from the refused reduction, so only a real
  // gain is recorded; a trial that left parts out is infinite and never counts as one.
  double lowest = refused.percent;
  std::string lowestWords;
  // Bit r of a mask stands for remedies[r]. Three remedies give 7, and none gives 0, so that
  // nothing is tried.
  const unsigned all = (1u << remedies.size()) - 1;
  // With three remedies the masks come as 1, 2, 4, then 3, 5, 6, then 7. Smaller combinations must
  // come first for the skipping below to work.
  for (int size = 1; size <= static_cast<int>(remedies.size()); ++size) {
    for (unsigned mask = 1; mask <= all; ++mask) {
      if (std::popcount(mask) != size) continue;
      // True when every remedy of a passed combination is also in this one: once 1 (binary 001)
      // has passed, 3, 5 and 7 are skipped, while 6 (110) is still tried.
      if (std::any_of(passed.begin(), passed.end(), [mask](unsigned p) { return (p & mask) == p; }))
        continue;
      // Starts from the user's options every time, so that no remedy leaks from one combination
      // into the next.
      ConvertOptions tried = options;
      std::string words, why;
      for (std::size_t r = 0; r < remedies.size(); ++r) {
        if ((mask >> r & 1) == 0) continue;
        remedies[r].apply(tried);
        words += (words.empty() ? "" : " ") + remedies[r].words;
        if (!remedies[r].why.empty()) why += "; " + remedies[r].why;
      }
      const ReductionTrial trial = attempt(tried);
      // Judged by the changed options, the same ones the trial ran under.
      if (trial.Passes(tried)) {
        passed.push_back(mask);
        offers.push_back("`" + words + "` (" +
                         (trial.reduction.reduced ? "deviation " + Fixed(trial.percent, 1) + "%"
                                                  : std::string("no reduction")) +
                         why + ")");
      } else if (trial.percent < lowest) {
        // The comparison is strict, so among equal deviations the earlier combination stays, which
        // never has more options than the later one.
        lowest = trial.percent;
        lowestWords = words;
      }
    }
  }
  // A higher limit lets the same reduction through.
  if (const long higher = LimitFor(refused.percent); higher > 0)
    offers.push_back("`--max-deviation " + std::to_string(higher) + "`");
  // Pairs the best failed combination with a raised limit, only when no combination passed alone
  // and the pairing needs a lower limit than the unchanged options do. If the refused reduction
  // moved 12.4% and the best trial 7.2%, the limits are 13 and 8, and 8 is offered; 12.4% and
  // 12.1% both need 13, so nothing is added.
  if (const long lower = LimitFor(lowest);
      passed.empty() && !lowestWords.empty() && lower > 0 && lower < LimitFor(refused.percent)) {
    offers.push_back("`" + lowestWords + " --max-deviation " + std::to_string(lower) + "`");
  }
  // Added without a condition, so the list below is never empty.
  offers.push_back("`--force` to write it anyway");
  std::string help;
  // Three offers read "a, b or c", two read "a or b".
  for (std::size_t i = 0; i < offers.size(); ++i)
    help += (i == 0 ? "" : i + 1 == offers.size() ? " or " : ", ") + offers[i];
  return say.Fail("what would help, each tried: " + help);
}

// Each note depends on a count or flag of its own, so an uneventful conversion prints none.
void Notes(const Messages& say, const Imported& imported, const Reduction& reduction,
           const Fit& fit, const std::string& keptFailure, bool flatOnly) {
  if (imported.lfLineEnds) say.Note("lines that ended with LF alone now end with CR LF");
  if (imported.outsideFaces > 0)
    say.Note(Count(imported.outsideFaces, "face") + " naming a point the file does not give " +
             (imported.outsideFaces == 1 ? "was" : "were") + " left out");
  // The caller passes a clause that this ending completes, such as "as written a face breaks a
  // 16-bit limit of the programs"; empty means that nothing went wrong with the kept size.
  if (!keptFailure.empty()) say.Note(keptFailure + "; it was scaled to fit");
  if (imported.unusable > 0)
    say.Note(Count(imported.unusable, "point") + " not finite or beyond 1e60 " +
             (imported.unusable == 1 ? "was" : "were") + " left out with " +
             Count(imported.unusableFaces, "face"));
  if (imported.skipped > 0)
    say.Note(std::to_string(imported.skipped) + " points and lines of the source make no faces");
  if (reduction.sloppy)
    say.Note("the shape-keeping simplification stopped short; a coarser one reached the count");
  if (fit.collapsed > 0)
    say.Note(Count(fit.collapsed, "face") + " too small for the integer grid " +
             (fit.collapsed == 1 ? "was" : "were") + " left out");
  if (flatOnly) say.Note("only facetor_flat holds more than 700 points");
}

// Gives two lines, the counts and the verdict, and with verbose one indented line more for each
// stage of the work.
std::string Summary(const ConvertOptions& options, const Outcome& done) {
  const Fit& fit = done.fit;
  const Imported& imported = done.imported;
  const Reduction& reduction = done.reduction;
  // What came in and what went out.
  std::string first = Printable(options.in) + ": " + Count(imported.faces, "face") + ", " +
                      Count(done.pointsIn, "point") + " in; " +
                      Count(fit.mesh.faces.size(), "face") + ", " +
                      Count(fit.mesh.points.size(), "point") + " out";
  std::vector<std::string> changed;
  // An infinite percent also lies beyond every limit, so a reduction that left parts out is marked
  // as forced as well as unknown.
  if (reduction.reduced) {
    changed.push_back(
        "simplified, deviation " +
        (reduction.cut ? std::string("unknown: parts were left out")
                       : Fixed(done.percent, 2) + "%") +
        (done.percent > options.maxDeviation ? ", beyond --max-deviation: forced" : ""));
  }
  if (done.kept) changed.push_back("kept as written");
  if (!changed.empty()) first += " (" + Join(changed, "; ") + ")";

  // What the programs make of it: the words check and info use, the up axis when it was chosen,
  // and who runs it.
  const bool upChosen = imported.upWhy != "the import library's frame" &&
                        imported.upWhy != "the object file's own frame";
  // view writes a temporary file, whose name says nothing.
  const std::string result = options.command == "view" ? "as shown"
                             : options.out == "-"      ? "standard output"
                                                       : Printable(options.out);
  // The shape is judged on the mesh that was written, after reduction and rounding to the grid,
  // not on the source.
  std::string second = result + ": " + JudgeShape(fit.mesh).Words();
  // The reason is shown here but also compared as text above, so rewording it in the import would
  // change when this part appears.
  if (upChosen) second += "; up " + UpAxisName(imported.up) + " (" + imported.upWhy + ")";
  // run is false after --no-run, but also when the conversion found that a program could not be
  // run.
  second += done.run ? (done.flatOnly ? "; runs in facetor_flat" : "; runs in every program")
                     : "; not run";
  std::string summary = first + "\n" + second + "\n";
  if (!options.verbose) return summary;

  std::string read =
      "  read: " + Count(imported.faces, "face") + " from " + Count(imported.corners, "corner");
  // Counts of zero are left out, so a clean source gives a short line.
  if (imported.cleaned.welded > 0)
    read += ", " + Count(imported.cleaned.welded, "point") + " welded";
  if (imported.cleaned.degenerate > 0)
    read += ", " + Count(imported.cleaned.degenerate, "face") + " without area dropped";
  if (imported.cleaned.repeated > 0)
    read += ", " + Count(imported.cleaned.repeated, "repeated face") + " dropped";
  summary += read + "\n";
  // facesCleaned is the count the reduction started from, which can differ from the imported count
  // on the line above.
  if (reduction.reduced) {
    summary += "  reduced: " + Count(done.facesCleaned, "face") + " to " +
               std::to_string(done.facesReduced) + ", deviation " +
               (reduction.cut ? std::string("unknown: parts were left out")
                              : Fixed(done.percent, 2) + "% of the model's radius") +
               " (limit " + Fixed(options.maxDeviation, 1) + "%)" +
               (reduction.sloppy ? ", partly by the coarse pass" : "") + "\n";
  } else {
    summary += "  not reduced: it fits " + std::to_string(options.maxFaces) + " faces and " +
               std::to_string(options.maxPoints) + " points\n";
  }
  // The number of turned faces covers both passes, before and after the reduction, because the
  // caller adds them up.
  summary += "  oriented: " + done.orientation.Phrase() + "\n";
  // A kept object has no scale to report, but its radius is given in either case.
  std::string placed =
      "  placed: " +
      (done.kept ? std::string("kept as written") : "scale " + ScaleText(fit.scale)) + ", radius " +
      Fixed(fit.radius, 1);
  if (fit.faceLimited) placed += " (held down by the largest faces)";
  if (fit.splits > 0) placed += ", " + Count(fit.splits, "edge") + " split";
  if (fit.collapsed > 0)
    placed += ", " + Count(fit.collapsed, "face") + " too small for the grid left out";
  summary += placed + "\n";
  std::string sides = "  sides: ";
  // Three outcomes are told apart: back sides written, back sides wanted but dropped for lack of
  // room, and none called for. The last is either the user's choice or the lack of an open part.
  if (fit.backSides > 0) {
    sides += Count(fit.backSides, "face") +
             (options.sides == Sides::Two ? " (--sides two)"
                                          : " of open parts, which the programs would drop seen "
                                            "from behind,") +
             " also written reversed on points of their own";
  } else if (fit.backSidesLeftOut) {
    sides += "one-sided: the back sides would not fit " + std::to_string(options.maxFaces) +
             " faces and " + std::to_string(options.maxPoints) + " points";
  } else {
    sides += options.sides == Sides::One ? "one-sided (--sides one)" : "one-sided: no part is open";
  }
  summary += sides + "\n";
  summary += "  up: " + UpAxisName(imported.up) + " (" + imported.upWhy + ")\n";
  // The frames are claimed only when run is still set, which the caller allows only after an
  // analysis without errors.
  summary +=
      "  run: " +
      (done.run ? (done.flatOnly ? std::string("facetor_flat") : std::string("every program")) +
                      " for " + std::to_string(FramesPerTurn) + " frames without a stop"
                : std::string("not run")) +
      "\n";
  return summary;
}

}  // namespace tool
