/*
 * Judges one object file for the chosen showings and gathers findings about it together with a
 * verdict for each showing. Analyse runs the stages in a fixed order: loading, start-up, the mesh,
 * then real runs of the programs. Loading and start-up set flags in the verdicts that decide which
 * showings later stages still consider, so the order matters. Verdicts lie in the same order as
 * the chosen showings, and the stages join the two by index. Findings go through one Collector,
 * which also words groups of showings, and are sorted by line at the end.
 */
#include "tools/facetor_tool/analysis.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "tools/facetor_tool/bounds.h"
#include "tools/facetor_tool/cli.h"
#include "tools/facetor_tool/frame_sim.h"
#include "tools/facetor_tool/mesh_format.h"
#include "tools/facetor_tool/object_input.h"
#include "tools/facetor_tool/shape.h"
#include "tools/mesh_check/mesh_check.h"

namespace tool {

namespace {

// The text in double quotes.
std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// A short quotation of a line of the file, for a finding about it.
std::string QuotedLine(const std::string& path, int line) {
  std::string text = LineText(path, line);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  // A line of 40 characters stays whole; one of 41 keeps its first 37 and gains three dots, which
  // makes 40 again before the quotes.
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return Quoted(text);
}

// "1 point", "2 points".
std::string Plural(std::size_t n, const std::string& word) {
  // Only an "s" is added, so the word must form its plural that way. Zero takes the plural: "0
  // points".
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// Collects findings and the stop of each showing.
class Collector {
 public:
  // Collects into out, for the showings chosen.
  Collector(const std::vector<const Showing*>& chosen, Analysis& out)
      : chosen_(chosen), out_(out) {}

  // Adds one finding.
  void Add(Severity severity, int line, const std::string& kind, const std::string& text) {
    out_.findings.push_back({severity, line, text, kind});
  }
  // The group as one phrase.
  std::string Phrase(const std::vector<const Showing*>& group) const {
    return ShowingsPhrase(group, chosen_);
  }
  // The group doing something: "facetor stops", "facetor and facetor_flat stop".
  std::string Act(const std::vector<const Showing*>& group, const std::string& verb) const {
    // The number of the verb is read off the phrase, not the group's size: "every program" stands
    // for several showings but takes "stops", and two demo showings merged into one name do too.
    // The verb must form its singular with a plain "s".
    const std::string phrase = Phrase(group);
    const bool plural = phrase.find(" and ") != std::string::npos;
    return phrase + " " + verb + (plural ? "" : "s");
  }

 private:
  // Both members are references, so the list and the Analysis must outlive the collector. The list
  // is what a group is measured against when it is worded as "every program".
  const std::vector<const Showing*>& chosen_;
  Analysis& out_;
};

// The showings whose record's point capacity passes the test.
std::vector<const Showing*> WithCapacity(const std::vector<const Showing*>& showings,
                                         const std::function<bool(int)>& test) {
  std::vector<const Showing*> group;
  for (const Showing* showing : showings)
    if (test(showing->maxPoints)) group.push_back(showing);
  return group;
}

// Reports how the loader ends for every showing, and marks those that load; a mesh file gets the
// advice instead of the reason.
void CheckLoads(const std::string& path, const std::optional<MeshAdvice>& mesh,
                const std::string& lfAdvice, const std::vector<const Showing*>& chosen,
                Collector& collect, std::vector<Verdict>& verdicts) {
  // The file is scanned once for each distinct point capacity, since that is the one limit that
  // differs between the scans; showings with equal capacity share the outcome.
  std::map<int, LoadOutcome> byCapacity;
  for (const Showing* showing : chosen)
    if (!byCapacity.contains(showing->maxPoints))
      byCapacity[showing->maxPoints] = ScanObjectFile(path, showing->maxPoints, MaxFaces);

  // Showings that end alike share one finding.
  std::map<std::tuple<int, std::string, int>, std::vector<const Showing*>> endings;
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    const LoadOutcome& outcome = byCapacity[chosen[i]->maxPoints];
    verdicts[i].loads = outcome.end == LoadEnd::Loaded;
    if (!verdicts[i].loads) {
      // The summary is set here for a showing that doesn't load, and the later stages skip that
      // showing, so this text stays its verdict.
      verdicts[i].summary = "the loader ends it: " + Quoted(outcome.message);
      // The key holds the kind of end, the message and the line, but not the reason. Two
      // capacities that fail with the same message on different lines therefore give two findings.
      endings[{static_cast<int>(outcome.end), outcome.message, outcome.line}].push_back(chosen[i]);
    }
  }
  for (const auto& [key, group] : endings) {
    // The members of a group agree on end, message and line; the reason is taken from the capacity
    // of the first.
    const LoadOutcome& outcome = byCapacity[group.front()->maxPoints];
    switch (outcome.end) {
      case LoadEnd::NotOpened:
        collect.Add(Severity::Error, 0, "load",
                    "object file doesn't exist: " + collect.Act(group, "end") +
                        " with that line (" + outcome.why + ")");
        break;
      case LoadEnd::Message: {
        std::string text =
            collect.Act(group, "end") + " with " + Quoted(outcome.message) + ": " + outcome.why;
        // The hint about facetor_flat's capacity is of use to showings with another one. For a
        // group that already has that capacity the text is cut back at the semicolon.
        if (outcome.message == "very much points") {
          text += "; facetor_flat holds " + std::to_string(MaxPointsFlat);
          if (group.front()->maxPoints == MaxPointsFlat) text.resize(text.find(';'));
        }
        // For a mesh file the advice takes the place of the loader's reason, and the way to
        // convert it becomes a note of its own. The advice on line ends is merely appended, so the
        // reason stays.
        if (outcome.message == "this is no object file") {
          if (mesh) {
            text =
                collect.Act(group, "end") + " with " + Quoted(outcome.message) + ": " + mesh->what;
            collect.Add(Severity::Note, 0, "load", mesh->how);
          } else if (!lfAdvice.empty()) {
            text += " (" + lfAdvice + ")";
          }
        }
        collect.Add(Severity::Error, outcome.line, "load", text);
        break;
      }
      case LoadEnd::RunError: {
        std::string text = collect.Act(group, "stop") + " while loading with " +
                           Quoted(outcome.message) + ": " + outcome.why + " in " +
                           QuotedLine(path, outcome.line);
        // Stopping on the header itself means the loader was still reading points when it got
        // there, so the finding adds how the points have to end.
        if (LineText(path, outcome.line) == "FACES:")
          text += " (the points need an empty line after them, before \"FACES:\")";
        collect.Add(Severity::Error, outcome.line, "load", text);
        break;
      }
      // Showings that load are not put into a group, so this case exists to complete the switch.
      case LoadEnd::Loaded:
        break;
    }
  }
}

// The point a face number gives at start-up: the file's point, or (0, 0, 0) for an entry the
// file did not fill.
Point3 PointAt(const LoadOutcome& file, std::int32_t v) {
  // Points are numbered from 1, the vector from 0. The lower bound is tested first, so that the
  // cast to an unsigned type is not applied to a negative number.
  if (v >= 1 && static_cast<std::size_t>(v) <= file.points.size()) {
    const auto& at = file.points[v - 1].at;
    return {at[0], at[1], at[2]};
  }
  return {0, 0, 0};
}

// Reports face numbers that no record holds or that lie beyond the file's points, and faces
// whose normal leaves 16 bits; marks where each showing stops at start-up.
void CheckStartUp(const LoadOutcome& file, const std::vector<const Showing*>& chosen,
                  Collector& collect, std::vector<Verdict>& verdicts) {
  std::vector<const Showing*> loaded;
  for (std::size_t i = 0; i < chosen.size(); ++i)
    if (verdicts[i].loads) loaded.push_back(chosen[i]);
  if (loaded.empty()) return;
  const auto pointCount = static_cast<std::int32_t>(file.points.size());
  // Holds the first stop of each chosen showing, by the same index as the verdicts. A later face
  // doesn't overwrite it, because the program has ended by then.
  std::vector<std::optional<std::string>> stops(chosen.size());

  // The loop goes on after a stop, so that one analysis reports the bad faces further down as
  // well, while the verdict names the first.
  for (std::size_t f = 0; f < file.faces.size(); ++f) {
    const ScannedFace& face = file.faces[f];
    const std::string name = "face " + std::to_string(f + 1);
    std::set<const Showing*> stopping;
    for (int k = 0; k < 3; ++k) {
      const std::int32_t v = face.vertex[k];
      if (v >= 1 && v <= pointCount) continue;
      // The same number can be an error for one showing and a warning for another. With 8 points
      // in the file and records of 100 and 1000 points, number 500 is outside the first record,
      // but names an unfilled entry of the second.
      auto outside = WithCapacity(loaded, [v](int capacity) { return v < 1 || v > capacity; });
      auto beyond = WithCapacity(loaded, [v](int capacity) { return v >= 1 && v <= capacity; });
      if (!outside.empty()) {
        collect.Add(Severity::Error, face.line, "index",
                    name + " names point " + std::to_string(v) +
                        ", which no record holds: " + collect.Act(outside, "stop") +
                        " at start-up with run-time error 201 (computing the face normals)");
        // A set, because up to three corners of the face can stop the same showing.
        stopping.insert(outside.begin(), outside.end());
      }
      if (!beyond.empty()) {
        collect.Add(Severity::Warning, face.line, "index",
                    name + " names point " + std::to_string(v) + " but the file gives " +
                        Plural(file.points.size(), "point") + ": in " + collect.Phrase(beyond) +
                        " the face's normal takes (0, 0, 0) for it, and that corner is drawn "
                        "at the top-left pixel of the screen");
      }
    }
    std::string stop = name + ", line " + std::to_string(face.line);
    for (std::size_t i = 0; i < chosen.size(); ++i)
      if (verdicts[i].loads && !stops[i] && stopping.contains(chosen[i]))
        stops[i] = "stops at start-up with run-time error 201 (" + stop + ")";

    // The normal is computed only where every number names an entry of the record.
    auto computing = WithCapacity(loaded, [&](int capacity) {
      return std::all_of(face.vertex.begin(), face.vertex.end(),
                         [capacity](std::int32_t v) { return v >= 1 && v <= capacity; });
    });
    if (computing.empty()) continue;
    // One check serves the whole group: a corner comes from the file or is (0, 0, 0), whatever the
    // size of the record.
    const NormalCheck normal =
        CheckNormal(PointAt(file, face.vertex[0]), PointAt(file, face.vertex[1]),
                    PointAt(file, face.vertex[2]));
    if (normal.fits) continue;
    collect.Add(Severity::Error, face.line, "normal",
                "the normal of " + name + " leaves 16 bits (" + normal.overflow + "): " +
                    collect.Act(computing, "stop") + " at start-up with run-time error 215");
    for (std::size_t i = 0; i < chosen.size(); ++i) {
      const bool computes =
          std::find(computing.begin(), computing.end(), chosen[i]) != computing.end();
      // A stop from an earlier face stands. For this face a showing can't have both errors, since
      // those stopped by an index are not among the computing ones.
      if (computes && !stops[i])
        stops[i] = "stops at start-up with run-time error 215 (" + stop + ")";
    }
  }
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    // A showing that failed to load keeps the summary that CheckLoads gave it.
    if (!verdicts[i].loads) continue;
    verdicts[i].startsUp = !stops[i];
    if (stops[i]) verdicts[i].summary = *stops[i];
  }
}

// Reports unused points, degenerate and repeated faces, and the shape: two-sided faces, open
// edges, edges run twice the same way, and a solid turned inside out.
std::string CheckMesh(const LoadOutcome& file, Collector& collect) {
  const auto pointCount = static_cast<std::int32_t>(file.points.size());
  if (file.faces.empty()) {
    collect.Add(Severity::Warning, file.facesHeaderLine, "faces",
                "the file has no faces: the programs show an empty screen");
  }
  std::vector<bool> used(file.points.size(), false);
  std::vector<std::size_t> solid;  // faces that take part in the edge checks
  std::map<std::array<std::int32_t, 3>, std::size_t> firstOf;  // faces turned to start lowest
  for (std::size_t f = 0; f < file.faces.size(); ++f) {
    const ScannedFace& face = file.faces[f];
    const auto& v = face.vertex;
    // The loop doesn't leave at the first bad number, so that the face's other points still count
    // as used and are not reported as unused.
    bool given = true;
    for (std::int32_t index : v) {
      if (index >= 1 && index <= pointCount) {
        used[index - 1] = true;
      } else {
        given = false;
      }
    }
    // CheckStartUp has already reported these numbers, and a face without three real points has no
    // edges to compare.
    if (!given) continue;
    const std::string name = "face " + std::to_string(f + 1);
    if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) {
      // If the first corner equals neither of the others, the equal pair must be the second and
      // third: {4, 7, 7} takes v[1], which is 7, and {7, 4, 7} takes v[0], also 7.
      const std::int32_t twice = v[0] == v[1] || v[0] == v[2] ? v[0] : v[1];
      collect.Add(Severity::Warning, face.line, "degenerate",
                  name + " names point " + std::to_string(twice) +
                      " twice: it has no area and its normal is (0, 0, 0)");
      continue;
    }
    const Point3 n =
        mesh_check::Normal(PointAt(file, v[0]), PointAt(file, v[1]), PointAt(file, v[2]));
    // Unlike a face that names a point twice, this one is not skipped: it still has three
    // different corners, so its edges count for its neighbours.
    if (n[0] == 0 && n[1] == 0 && n[2] == 0) {
      collect.Add(Severity::Warning, face.line, "degenerate",
                  name +
                      " has its corners on one line: it has no area and its normal is "
                      "(0, 0, 0)");
    }
    // Turning the lowest number to the front keeps the winding. {7, 2, 5} and {5, 7, 2} both
    // become {2, 5, 7} and count as repeats, while the reversed {7, 5, 2} becomes {2, 7, 5} and
    // does not.
    std::array<std::int32_t, 3> turned = v;
    std::rotate(turned.begin(), std::min_element(turned.begin(), turned.end()), turned.end());
    // try_emplace keeps the entry already there, so a third copy also refers to the first face.
    // Copies stay out of solid; otherwise their edges would be counted again as running the same
    // way.
    if (auto [at, fresh] = firstOf.try_emplace(turned, f); !fresh) {
      collect.Add(Severity::Warning, face.line, "repeated",
                  name + " repeats face " + std::to_string(at->second + 1) + " (line " +
                      std::to_string(file.faces[at->second].line) + ")");
      continue;
    }
    solid.push_back(f);
  }
  // Points named solely by degenerate or repeated faces count as used here.
  for (std::size_t i = 0; i < used.size(); ++i) {
    if (!used[i]) {
      collect.Add(Severity::Warning, file.points[i].line, "unused",
                  "point " + std::to_string(i + 1) +
                      " is in no face; the programs still turn and project it every frame");
    }
  }

  // The shape of the faces that name three different points of the file, said once; then each
  // edge of a one-sided part that keeps it from closing.
  std::vector<mesh_check::Point> points;
  for (const ScannedPoint& point : file.points)
    points.push_back({point.at[0], point.at[1], point.at[2]});
  std::vector<mesh_check::Face> faces;
  // The shape's face numbers are positions in this shortened list, so results must go through
  // solid to reach the faces of the file. The points are passed complete and in order, which keeps
  // the corner numbers valid.
  for (std::size_t f : solid) faces.push_back(file.faces[f].vertex);
  const Shape shape = JudgeShape(points, faces);
  if (!solid.empty()) {
    // Turned inside out is the one fault of the shape that no edge shows.
    collect.Add(shape.insideOutParts > 0 ? Severity::Warning : Severity::Note, file.facesHeaderLine,
                "shape", shape.Words());
  }
  for (std::size_t g = 0; g < solid.size(); ++g) {
    if (!shape.backOf[g]) continue;
    const ScannedFace& face = file.faces[solid[g]];
    const ScannedFace& front = file.faces[solid[*shape.backOf[g]]];
    // The test compares point numbers, not places. A back side with points of its own shares no
    // number with its front, so it gets no warning.
    const bool shares = std::any_of(face.vertex.begin(), face.vertex.end(), [&](std::int32_t v) {
      return std::find(front.vertex.begin(), front.vertex.end(), v) != front.vertex.end();
    });
    if (!shares) continue;
    collect.Add(Severity::Warning, face.line, "reversed",
                "face " + std::to_string(solid[g] + 1) + " is face " +
                    std::to_string(solid[*shape.backOf[g]] + 1) + " (line " +
                    std::to_string(front.line) +
                    ") reversed on the same points: facetor's vertex normals cancel there and "
                    "shade both dark (facetor_tool convert gives a back side points of its own)");
  }
  for (const EdgeFinding& finding : shape.edgeFindings) {
    // finding.face is a position in solid, whereas from and to are point numbers and can be
    // printed as they stand. The meaning of finding.other depends on the kind: a position in solid
    // for SameWay, a count of faces for Branch.
    const std::size_t f = solid[finding.face];
    const ScannedFace& face = file.faces[f];
    const std::string name = "face " + std::to_string(f + 1);
    const std::string edge = std::to_string(finding.from) + "-" + std::to_string(finding.to);
    switch (finding.kind) {
      case EdgeFinding::Kind::Border:
        collect.Add(Severity::Warning, face.line, "open",
                    "edge " + edge + " of " + name +
                        " has no face running it the other way: the object is open there");
        break;
      case EdgeFinding::Kind::SameWay: {
        const std::size_t same = solid[finding.other];
        collect.Add(Severity::Warning, face.line, "winding",
                    name + " runs edge " + edge + " the same way as face " +
                        std::to_string(same + 1) + " (line " +
                        std::to_string(file.faces[same].line) +
                        "): the winding is inconsistent there");
        break;
      }
      case EdgeFinding::Kind::Branch:
        collect.Add(Severity::Warning, face.line, "branch",
                    "edge " + edge + " of " + name + " is shared by " +
                        std::to_string(finding.other) +
                        " faces, which cannot all pair up: the surface branches there");
        break;
    }
  }
  return shape.Words();
}

// Runs the real programs for every showing that gets past its start-up.
void CheckFrames(const std::string& path, const LoadOutcome& file,
                 const std::vector<const Showing*>& chosen, long frames, Collector& collect,
                 std::vector<Verdict>& verdicts) {
  std::vector<const Showing*> running;
  // Position in verdicts of each running showing. If the second of three showings doesn't start
  // up, at is {0, 2}, and outcomes[1] belongs to verdicts[2].
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    if (verdicts[i].startsUp) {
      running.push_back(chosen[i]);
      at.push_back(i);
    }
  }
  if (running.empty()) return;
  const std::vector<RunOutcome> outcomes = RunShowings(path, running, frames);
  for (std::size_t r = 0; r < running.size(); ++r) {
    const Showing& showing = *running[r];
    const RunOutcome& outcome = outcomes[r];
    Verdict& verdict = verdicts[at[r]];
    const std::string name = showing.name;
    if (!outcome.started) {
      // A program that could not be started says nothing about the file, so this is a warning and
      // not an error. The summary set here also keeps Analyse from filling in its own.
      verdict.summary = "not run: " + outcome.notStarted;
      collect.Add(Severity::Warning, 0, "run", name + " was not run: " + outcome.notStarted);
      continue;
    }
    verdict.ran = true;
    // Trouble is placed in the frame after the last one shown: with 11 frames shown, it is frame
    // 12, and the angles are those of that frame.
    const long frame = outcome.framesShown + 1;
    const std::array<int, 3> angles = AnglesAt(showing.spin, frame);
    const std::string when = "in frame " + std::to_string(frame) + " (angles " +
                             std::to_string(angles[0]) + ", " + std::to_string(angles[1]) + ", " +
                             std::to_string(angles[2]) + ")";
    if (outcome.timedOut) {
      // Running out of time is tested before the signal, so a run that has both is reported as too
      // slow and not as a crash.
      verdict.summary = "did not finish its frames in time";
      collect.Add(Severity::Error, 0, "run",
                  name + " did not finish " + std::to_string(frames) + " frames in time");
    } else if (outcome.signal != 0) {
      verdict.summary = "crashed " + when;
      collect.Add(Severity::Error, 0, "run",
                  name + " crashed with signal " + std::to_string(outcome.signal) + " " + when);
    } else if (!outcome.stopLine.empty()) {
      // The cause is worked out from the file and the angles of the frame. Its text may be empty,
      // and then the finding gives just the stop line.
      const Cause cause = LikelyCause(file, showing, angles);
      verdict.summary = "stops " + when + " with " + Quoted(outcome.stopLine);
      std::string text = name + " " + verdict.summary;
      if (!cause.text.empty()) text += ": " + cause.text + " there";
      collect.Add(Severity::Error, cause.line, "run", text);
    } else if (outcome.exitCode == 0 && outcome.framesShown == frames) {
      // Both conditions are needed: a run that exits with 0 but shows too few frames falls through
      // to the last branch and is an error.
      verdict.shows = true;
      verdict.summary = "shows it for " + Plural(frames, "frame") + " without an error";
      collect.Add(Severity::Note, 0, "run", name + " " + verdict.summary);
    } else {
      // Keeps the first line of the output. Without a line break find gives npos, and substr then
      // takes the whole text.
      std::string output = outcome.output.substr(0, outcome.output.find('\n'));
      verdict.summary = "ended after " + Plural(outcome.framesShown, "frame") + " with exit code " +
                        std::to_string(outcome.exitCode);
      collect.Add(Severity::Error, 0, "run",
                  name + " " + verdict.summary + (output.empty() ? "" : ": " + Quoted(output)));
    }
  }
}

}  // namespace

bool Analysis::HasErrors() const {
  return std::any_of(findings.begin(), findings.end(),
                     [](const Finding& f) { return f.severity == Severity::Error; });
}

// Looks for warnings alone: a file with errors but no warning gives false, so a caller interested
// in both has to ask both.
bool Analysis::HasWarnings() const {
  return std::any_of(findings.begin(), findings.end(),
                     [](const Finding& f) { return f.severity == Severity::Warning; });
}

// Words a group of showings as a list of names. Only the sizes are compared for "every program",
// so chosen must be a part of all; where all has a single showing, its name is used instead. Two
// demo showings in the group become one "facetor_demo" at the place of the first, while a lone one
// keeps its own name. An empty group gives an empty phrase.
std::string ShowingsPhrase(const std::vector<const Showing*>& chosen,
                           const std::vector<const Showing*>& all) {
  if (chosen.size() == all.size() && all.size() > 1) return "every program";
  std::vector<std::string> names;
  bool demoSeen = false;
  int demoCount = 0;
  for (const Showing* showing : chosen) demoCount += showing->program == Program::Demo;
  for (const Showing* showing : chosen) {
    if (showing->program == Program::Demo && demoCount == 2) {
      if (!demoSeen) names.push_back("facetor_demo");
      demoSeen = true;
    } else {
      names.push_back(showing->name);
    }
  }
  std::string phrase;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The last name is joined with "and", those before it with commas: "a", "a and b", "a, b and
    // c".
    if (i > 0) phrase += i + 1 == names.size() ? " and " : ", ";
    phrase += names[i];
  }
  return phrase;
}

Analysis Analyse(const std::string& path, const AnalysisOptions& options) {
  Analysis analysis;
  const std::vector<const Showing*> chosen = ShowingsFor(options.flatOnly);
  // The verdicts get their full size before any stage runs, since the stages write to them by
  // index and don't add entries.
  analysis.verdicts.resize(chosen.size());
  for (std::size_t i = 0; i < chosen.size(); ++i) analysis.verdicts[i].showing = chosen[i];
  Collector collect(chosen, analysis);

  if (const std::optional<std::string> format = MeshFormat(path))
    analysis.mesh = AdviceForMesh(path, *format, options.flatOnly);
  // The advice is given only to a file that isn't a known mesh and has a points line, so that an
  // unrelated text file with LF line ends is not told to convert.
  if (!analysis.mesh && HasOnlyLfLineEnds(path) && HasPointsLine(path))
    analysis.lfAdvice =
        "its lines end with LF alone, and only a CR ends a line for the loader; "
        "facetor_tool convert " +
        ShellWord(path, "FILE") + " FIXED.xyz rewrites it with CR LF";
  CheckLoads(path, analysis.mesh, analysis.lfAdvice, chosen, collect, analysis.verdicts);
  // CheckLoads keeps its scans to itself, so the file is scanned once more, without a showing's
  // capacity, for the stages that need its points and faces. The readable flag comes from this
  // scan and not from the verdicts.
  analysis.file = ScanObjectFile(path);
  analysis.readable = analysis.file.end == LoadEnd::Loaded;
  const bool anyLoads = std::any_of(analysis.verdicts.begin(), analysis.verdicts.end(),
                                    [](const Verdict& v) { return v.loads; });
  if (anyLoads) {
    // This has to come before CheckFrames, which runs only the showings marked here as starting
    // up.
    CheckStartUp(analysis.file, chosen, collect, analysis.verdicts);
    analysis.shape = CheckMesh(analysis.file, collect);
    if (options.runPrograms)
      CheckFrames(path, analysis.file, chosen, options.frames, collect, analysis.verdicts);
  }
  for (Verdict& verdict : analysis.verdicts) {
    // Fills in a verdict for showings that passed start-up when the programs were not to be run.
    // One whose program failed to start already has a summary and keeps it.
    if (verdict.startsUp && !verdict.ran && verdict.summary.empty())
      verdict.summary = "loads and starts; its frames were not run";
  }
  // The sort is stable, so findings on the same line stay in the order of the stages that made
  // them.
  std::stable_sort(analysis.findings.begin(), analysis.findings.end(),
                   [](const Finding& a, const Finding& b) {
                     auto rank = [](const Finding& f) { return f.line == 0 ? INT32_MAX : f.line; };
                     return rank(a) < rank(b);
                   });
  return analysis;
}

}  // namespace tool
