// The check and info commands, and the help of every command.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <map>
#include <set>
#include <sstream>

#include "tools/facetor_tool/analysis.h"
#include "tools/facetor_tool/cli.h"
#include "tools/facetor_tool/commands.h"
#include "tools/facetor_tool/input_file.h"

namespace tool {

namespace {

// Turns the result of Analyse into terminal output for the check and info commands, and holds the
// help text of every command. Both commands take the same path: parse the words, settle help and
// operand mistakes, ask ObjectFileProblem about the path, run Analyse, then print from the
// Analysis without changing it. CheckCommand lists findings and derives its exit code from their
// severities, while InfoCommand prints the geometry and one line per verdict and derives its code
// from the verdicts. The first line of each command's help doubles as the usage line of its error
// message, so it has to stay a complete usage line.
constexpr char ToolHelp[] =
    "Usage: facetor_tool COMMAND [OPTIONS] ARGUMENTS\n"
    "\n"
    "Brings meshes into Facetor's object files and checks object files before they run.\n"
    "\n"
    "Commands:\n"
    "  convert IN OUT.xyz   read a mesh (OBJ, STL, PLY, OFF and the other formats of the\n"
    "                       import library) or an object file and write an object file the\n"
    "                       programs show\n"
    "  view IN              convert IN and show it in facetor (--flat: facetor_flat)\n"
    "  check FILE.xyz       report what would stop the programs or spoil the picture\n"
    "  info FILE.xyz        counts, bounds, the largest face and the programs that show it\n"
    "  help [COMMAND]       this text, or the help of one command\n"
    "\n"
    "Exit codes: 0 all well, 1 problems found, 2 a mistake in the command line.\n"
    "Run 'facetor_tool COMMAND --help' for the options of a command.\n";

// The options convert and view share.
#define FACETOR_CONVERSION_OPTIONS                                                           \
  "  --faces N      at most N faces (1 to 800; default 800)\n"                               \
  "  --flat         allow up to 1200 points, which only facetor_flat holds\n"                \
  "  --up AXIS      the source's up axis: x, y, z, -x, -y or -z (default: the file's own\n"  \
  "                 where its format records one, as FBX metadata does, z for Blender and\n" \
  "                 3MF files, else y; an object file keeps its own frame)\n"                \
  "  --sides WHICH  auto, one or two (default auto): auto writes every face of an open\n"    \
  "                 part also reversed, on points of its own, so that it shows from\n"       \
  "                 behind; closed parts stay one-sided. The reduction leaves room for it\n" \
  "  --radius R     the distance of the farthest point from the centre (1 to 250;\n"         \
  "                 default 108, which keeps the object on the viewers' screen; an\n"        \
  "                 object file keeps its own size unless R is given)\n"                     \
  "  --max-deviation PCT\n"                                                                  \
  "                 the most a reduction may move the surface, in percent of the model's\n"  \
  "                 radius (0 to 100; default 5); beyond it nothing is written\n"            \
  "  --force        write the result even when the reduction deviates more\n"                \
  "  --progress     show progress on stderr even when it is not a terminal\n"                \
  "  --no-run       do not run the programs on the result\n"                                 \
  "  --verbose      after the two lines of the summary, what each step did\n"                \
  "  -h, --help     this text\n"

// The shared options are pasted in as adjacent string literals, so convert and view cannot drift
// apart; only --title is added here.
constexpr char ConvertHelp[] =
    "Usage: facetor_tool convert [OPTIONS] IN OUT.xyz\n"
    "\n"
    "Reads IN, a mesh or an object file (CR or LF line ends, the loader's number rules, at\n"
    "most 64 MiB), triangulates it, welds points at the same place, drops faces without\n"
    "area, simplifies it to the engine's capacities, turns every face clockwise seen from\n"
    "outside (by the enclosed volume for a closed mesh; for an open one outward is a guess),\n"
    "centres it and scales it as large as the engine's 16-bit limits allow, splitting edges\n"
    "that would hold it small. The result is run in every program for 360 frames before\n"
    "OUT.xyz is written. IN and OUT must be different files, OUT a regular file or new; a\n"
    "symbolic link is followed and the file it leads to replaced. OUT - writes the object to\n"
    "standard output and the summary to stderr.\n"
    "\n"
    "Options:\n" FACETOR_CONVERSION_OPTIONS
    "  --title TEXT   the title line (default: the name of IN, or an object file's own);\n"
    "                 the counts are added\n"
    "\n"
    "Exit codes: 0 written, 1 IN cannot be converted, the reduction deviates too much or\n"
    "OUT cannot be written (nothing is written then), 2 usage.\n";

// This is the last use of the shared options before the macro is undefined, so another help text
// that needs them has to stand above the #undef.
constexpr char ViewHelp[] =
    "Usage: facetor_tool view [OPTIONS] IN\n"
    "\n"
    "Converts IN as convert does into a temporary object file, removed afterwards, and runs\n"
    "facetor on it (--flat: facetor_flat, with up to 1200 points) with the screen settings\n"
    "of the environment (FACETOR_DISPLAY, FACETOR_FRAMES, FACETOR_CAPTURE). The summary of\n"
    "the conversion goes to stderr; the program's lines and exit code pass through.\n"
    "\n"
    "Options:\n"
    "  --gouraud      show it in facetor, Gouraud-shaded (the default)\n" FACETOR_CONVERSION_OPTIONS
    "\n"
    "Exit codes: the program's, or 1 when IN cannot be converted, 2 usage.\n";

#undef FACETOR_CONVERSION_OPTIONS

// The default of 10 listed findings is plain text here and must be changed together with
// ListedPerKind.
constexpr char CheckHelp[] =
    "Usage: facetor_tool check [OPTIONS] FILE.xyz\n"
    "\n"
    "Reads FILE.xyz by the loader's own rules and reports, each with its line: every way the\n"
    "loader would end a program, face numbers outside the points (and what the programs then\n"
    "do), points no face uses, faces without area, edges two faces run the same way, open\n"
    "edges, and the first frame in which a program stops with a run-time error: the real\n"
    "programs run headless for 360 frames, after which their spins repeat (facetor,\n"
    "facetor_flat, and facetor_demo with the file as cube.xyz and as thing.xyz).\n"
    "FILE.xyz must be a regular file of at most 64 MiB; a stream or a device is refused.\n"
    "\n"
    "Options:\n"
    "  --flat      the file is for facetor_flat alone (up to 1200 points)\n"
    "  --strict    count warnings as problems too\n"
    "  --all       list every finding (default: the first 10 of each kind)\n"
    "  --no-run    do not run the programs\n"
    "  -h, --help  this text\n"
    "\n"
    "Exit codes: 0 no program would stop, 1 a program would stop (with --strict: or a\n"
    "warning was found) or the file cannot be read, 2 usage.\n";

// The promise of exit code 0 is kept by anyShows in InfoCommand; with --no-run it rests on the
// start-up alone, since no program has shown the file then.
constexpr char InfoHelp[] =
    "Usage: facetor_tool info [OPTIONS] FILE.xyz\n"
    "\n"
    "Shows the counts, the bounds, the largest face and which programs show the file for 360\n"
    "frames without an error: facetor, facetor_flat, and facetor_demo with the file as\n"
    "cube.xyz and as thing.xyz. FILE.xyz must be a regular file of at most 64 MiB.\n"
    "\n"
    "Options:\n"
    "  --no-run    do not run the programs (only the loading and the start-up are judged)\n"
    "  -h, --help  this text\n"
    "\n"
    "Exit codes: 0 some program shows it, 1 none does or the file cannot be read, 2 usage.\n";

// How many findings of one kind are listed without --all.
constexpr int ListedPerKind = 10;

// The words for a kind of finding, for the line that counts those left out.
std::string KindWords(const std::string& kind) {
  // The keys must match the kind strings of the findings exactly. The words are plural because
  // they follow a number, as in "4 more open edges not listed".
  static const std::map<std::string, std::string> words = {
      {"load", "loader findings"},
      {"index", "face numbers outside the points"},
      {"normal", "normal overflows"},
      {"degenerate", "faces without area"},
      {"unused", "unused points"},
      {"winding", "edges run the same way twice"},
      {"open", "open edges"},
      {"shape", "shape findings"},
      {"reversed", "faces reversed on the same points"},
      {"branch", "edges where faces branch"},
      {"run", "run findings"},
      {"faces", "face findings"},
      {"repeated", "repeated faces"}};
  // A kind without an entry falls back to its own key, so a new kind still prints something
  // readable before words are added for it.
  auto at = words.find(kind);
  return at != words.end() ? at->second : kind;
}

// The word that starts a finding's text.
const char* SeverityWord(Severity severity) {
  // There is no default label, so a compiler that warns about unhandled enumerators can point here
  // when a severity is added.
  switch (severity) {
    case Severity::Error:
      return "error";
    case Severity::Warning:
      return "warning";
    case Severity::Note:
      return "note";
  }
  // Reached only by a value outside the three enumerators; it keeps every path returning a string.
  return "note";
}

// Reports a usage mistake of a command with its usage line; gives the usage exit code.
int UsageMistake(const std::string& command, const std::string& message, const char* help) {
  // Copied into a string so that the usage line can be cut off at the first newline.
  const std::string text(help);
  std::fprintf(stderr, "facetor_tool %s: %s\n%s\nTry 'facetor_tool %s --help'.\n", command.c_str(),
               message.c_str(), text.substr(0, text.find('\n')).c_str(), command.c_str());
  return ExitUsage;
}

// Prints the findings as "FILE:LINE: error: text", at most a few of each kind unless all.
void PrintFindings(const std::string& path, const Analysis& analysis, bool all) {
  // Two tallies per kind: total is complete before anything is printed, listed grows with the
  // printing, and their difference is what was left out.
  std::map<std::string, int> listed, total;
  for (const Finding& finding : analysis.findings) ++total[finding.kind];
  for (const Finding& finding : analysis.findings) {
    // The test comes before the increment, so exactly ListedPerKind findings of a kind are printed
    // and listed stays at that number for the rest. The limit is per kind, so a flood of one kind
    // does not hide the others.
    if (!all && listed[finding.kind] >= ListedPerKind) continue;
    ++listed[finding.kind];
    std::string where = path;
    // Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict, GCC bug 105329) about
    // a literal put in front of a temporary string, as ":" + std::to_string(line) does.
    if (finding.line > 0) where.append(":").append(std::to_string(finding.line));
    std::printf("%s: %s: %s\n", where.c_str(), SeverityWord(finding.severity),
                finding.text.c_str());
  }
  // With 14 findings of kind "open" and no --all, listed is 10 and the line reports 4 more. With
  // --all both tallies agree and no such line appears. The map gives the kinds in alphabetical
  // order.
  for (const auto& [kind, count] : total) {
    if (count > listed[kind]) {
      std::printf("%s: note: %d more %s not listed (--all lists them)\n", path.c_str(),
                  count - listed[kind], KindWords(kind).c_str());
    }
  }
}

// A number with one decimal.
std::string Number1(double value) {
  // The fixed format keeps large values out of exponent notation: 1500000 gives "1500000.0", and
  // 12.34 gives "12.3".
  std::ostringstream text;
  text << std::fixed << std::setprecision(1) << value;
  return text.str();
}

// The counts, bounds and largest face of a file that loads somewhere.
void PrintShape(const Analysis& analysis) {
  const LoadOutcome& file = analysis.file;
  const std::size_t n = file.points.size();
  std::printf("  points: %zu", n);
  // front() and back() need a non-empty vector, hence the test; the faces below are guarded the
  // same way.
  if (n > 0) std::printf(" (lines %d to %d)", file.points.front().line, file.points.back().line);
  std::printf(", faces: %zu", file.faces.size());
  if (!file.faces.empty())
    std::printf(" (lines %d to %d)", file.faces.front().line, file.faces.back().line);
  std::printf("\n");
  if (n > 0) {
    // Both corners of the box start at the first point, so no artificial extreme values are
    // needed; this relies on n > 0.
    std::array<std::int32_t, 3> lo = file.points[0].at, hi = file.points[0].at;
    double radius = 0;
    for (const ScannedPoint& p : file.points) {
      double square = 0;
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], p.at[k]);
        hi[k] = std::max(hi[k], p.at[k]);
        // The cast makes the multiplication happen in double, where the square of a large 32-bit
        // coordinate cannot overflow as it could in int.
        square += double(p.at[k]) * p.at[k];
      }
      // The distance is taken from the origin, not from the middle of the bounds. A point (3, 4,
      // 12) gives 9 + 16 + 144 = 169 and so a radius of 13.
      radius = std::max(radius, std::sqrt(square));
    }
    std::printf(
        "  bounds: x %d..%d, y %d..%d, z %d..%d; farthest point %s from (0, 0, 0), "
        "the centre the programs turn it about\n",
        lo[0], hi[0], lo[1], hi[1], lo[2], hi[2], Number1(radius).c_str());
  }
  // The largest face by area, among those that name points of the file.
  double largest = -1;
  // Holds a meaningful index only once largest has reached 0 or more.
  std::size_t which = 0;
  std::array<double, 3> edges{};
  for (std::size_t f = 0; f < file.faces.size(); ++f) {
    const auto& v = file.faces[f].vertex;
    // Face numbers count from 1, so 1 to n are valid. Values below 1 are caught first, so a
    // negative number is never converted to an unsigned one. Skipping the face here is what keeps
    // the lookups below inside the points.
    if (std::any_of(v.begin(), v.end(),
                    [n](std::int32_t i) { return i < 1 || std::size_t(i) > n; }))
      continue;
    std::array<std::array<double, 3>, 3> p{};
    for (int k = 0; k < 3; ++k)
      for (int c = 0; c < 3; ++c) p[k][c] = file.points[v[k] - 1].at[c];
    const std::array<double, 3> a{p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const std::array<double, 3> b{p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    // The cross product of two edges from the first corner is as long as twice the triangle's
    // area. For (0,0,0), (4,0,0), (0,3,0) only cz is non-zero, 4 * 3 = 12, which gives an area of
    // 6.
    const double cx = a[1] * b[2] - a[2] * b[1], cy = a[2] * b[0] - a[0] * b[2],
                 cz = a[0] * b[1] - a[1] * b[0];
    const double area = std::sqrt(cx * cx + cy * cy + cz * cz) / 2;
    // The strict comparison keeps the first of several equally large faces. Because largest starts
    // at -1, a face with area 0 is still reported when there is nothing larger.
    if (area > largest) {
      largest = area;
      which = f;
      for (int k = 0; k < 3; ++k) {
        const auto& s = p[k];
        // The modulo closes the triangle: the edges run from corner 1 to 2, 2 to 3 and 3 back to
        // 1, which are 4, 5 and 3 for the triangle above.
        const auto& t = p[(k + 1) % 3];
        edges[k] = std::hypot(s[0] - t[0], s[1] - t[1], s[2] - t[2]);
      }
    }
  }
  // Still -1 when the file has no faces or every face names a point that does not exist; then no
  // line is printed.
  if (largest >= 0) {
    std::printf("  largest face: face %zu (line %d): area %s, edges %s, %s, %s\n", which + 1,
                file.faces[which].line, Number1(largest).c_str(), Number1(edges[0]).c_str(),
                Number1(edges[1]).c_str(), Number1(edges[2]).c_str());
  }
  // The shape as convert and check say it, then what else was found.
  std::map<std::string, int> counts;
  // Errors and notes are left out of these counts.
  for (const Finding& finding : analysis.findings)
    if (finding.severity == Severity::Warning) ++counts[finding.kind];
  std::string mesh = analysis.shape;
  // The kinds the shape's words already say.
  const std::set<std::string> said = {"run",     "faces",  "shape",   "open",
                                      "winding", "branch", "reversed"};
  // Two warnings of kind "unused" append "; 2 unused points" to the shape's words.
  for (const auto& [kind, count] : counts) {
    if (said.contains(kind)) continue;
    mesh += "; " + std::to_string(count) + " " + KindWords(kind);
  }
  std::printf("  mesh: %s\n", mesh.c_str());
}

}  // namespace

// An empty or unknown command name gets the general help, so the result is never null.
std::string HelpText(const std::string& command) {
  if (command == "convert") return ConvertHelp;
  if (command == "check") return CheckHelp;
  if (command == "info") return InfoHelp;
  if (command == "view") return ViewHelp;
  return ToolHelp;
}

int CheckCommand(const std::vector<std::string>& words) {
  // Declared outside the try block because the options and operands are still read after parsing.
  CommandLine line;
  try {
    line = ParseCommandLine(words, {{"--help", false},
                                    {"--flat", false},
                                    {"--strict", false},
                                    {"--all", false},
                                    {"--no-run", false}});
    // Help is settled before the operands are counted, so --help works without a file name and
    // goes to stdout with exit code 0.
    if (line.Has("--help")) {
      std::fputs(CheckHelp, stdout);
      return ExitOk;
    }
    // Thrown to the handler just below, so operand mistakes are reported in the same form as those
    // thrown by the parser.
    if (line.operands.empty()) throw UsageError{"the object file is missing"};
    if (line.operands.size() > 1) throw UsageError{"one object file at a time"};
  } catch (const UsageError& mistake) {
    return UsageMistake("check", mistake.message, CheckHelp);
  }
  const std::string& path = line.operands.front();
  // The printable form is for messages only; the file functions get the path as it was given.
  const std::string name = Printable(path);
  // Refuses an unsuitable file before Analyse reads it. This exits with 1 rather than 2, since the
  // command line itself was well formed.
  if (auto problem = ObjectFileProblem(path)) {
    std::fprintf(stderr, "facetor_tool check: cannot read %s: %s\n", name.c_str(),
                 problem->c_str());
    return ExitProblems;
  }
  AnalysisOptions options;
  options.flatOnly = line.Has("--flat");
  options.runPrograms = !line.Has("--no-run");
  const Analysis analysis = Analyse(path, options);
  PrintFindings(name, analysis, line.Has("--all"));

  // Counted over all findings, including those PrintFindings left out, so the totals and the exit
  // code do not depend on --all.
  std::size_t errors = 0, warnings = 0;
  for (const Finding& finding : analysis.findings) {
    errors += finding.severity == Severity::Error;
    warnings += finding.severity == Severity::Warning;
  }
  // Starts with its own comma so that it can follow either closing line, as in "2 errors, 1
  // warning"; with no warnings it adds nothing.
  const std::string warned =
      warnings == 0 ? ""
                    : ", " + std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
  if (errors > 0) {
    std::printf("%s: %zu %s%s\n", name.c_str(), errors, errors == 1 ? "error" : "errors",
                warned.c_str());
  } else {
    std::printf("%s: no program stops on it%s\n", name.c_str(), warned.c_str());
  }
  // Notes never affect the exit code. With --strict, a file with warnings alone still gets the
  // line that no program stops, yet exits with 1.
  if (errors > 0 || (line.Has("--strict") && warnings > 0)) return ExitProblems;
  return ExitOk;
}

int InfoCommand(const std::vector<std::string>& words) {
  CommandLine line;
  try {
    line = ParseCommandLine(words, {{"--help", false}, {"--no-run", false}});
    if (line.Has("--help")) {
      std::fputs(InfoHelp, stdout);
      return ExitOk;
    }
    if (line.operands.empty()) throw UsageError{"the object file is missing"};
    if (line.operands.size() > 1) throw UsageError{"one object file at a time"};
  } catch (const UsageError& mistake) {
    return UsageMistake("info", mistake.message, InfoHelp);
  }
  const std::string& path = line.operands.front();
  if (auto problem = ObjectFileProblem(path)) {
    std::fprintf(stderr, "facetor_tool info: cannot read %s: %s\n", Printable(path).c_str(),
                 problem->c_str());
    return ExitProblems;
  }
  // flatOnly keeps its default of false, as info has no --flat option.
  AnalysisOptions options;
  options.runPrograms = !line.Has("--no-run");
  const Analysis analysis = Analyse(path, options);

  // The line is left open so that the title can follow the path.
  std::printf("%s", Printable(path).c_str());
  if (analysis.file.pointsHeaderLine > 1) {
    std::string title = LineText(path, 1);
    // Bytes outside 0x20 to 0x7E become '?', so control characters in a title do not reach the
    // terminal. The casts matter where char is signed: 0xE9 would otherwise compare as a negative
    // number. A two-byte UTF-8 character turns into two question marks.
    for (char& c : title)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    std::printf(": \"%s\"", title.c_str());
  }
  std::printf("\n");
  // A mesh file gets its advice in place of shape and verdicts, and counts as a problem because it
  // is not an object file.
  if (analysis.mesh) {
    std::printf("  %s\n  %s\n", analysis.mesh->what.c_str(), analysis.mesh->how.c_str());
    return ExitProblems;
  }
  bool anyLoads = false, anyShows = false;
  for (const Verdict& verdict : analysis.verdicts) {
    anyLoads = anyLoads || verdict.loads;
    // Without a run no verdict can have shows set, so getting past the start-up is the best that
    // can be judged.
    anyShows = anyShows || (options.runPrograms ? verdict.shows : verdict.startsUp);
  }
  // The geometry is printed as soon as one showing loads the file, even if none goes on to show
  // it.
  if (anyLoads) PrintShape(analysis);
  // The line-end advice appears only when nothing loads the file.
  if (!anyLoads && !analysis.lfAdvice.empty()) std::printf("  %s\n", analysis.lfAdvice.c_str());
  for (const Verdict& verdict : analysis.verdicts)
    std::printf("  %s: %s\n", verdict.showing->name, verdict.summary.c_str());
  return anyShows ? ExitOk : ExitProblems;
}

}  // namespace tool
