// What convert tells its user: the notes on stderr, the refusal of a reduction that moves the
// surface too far with what would help, and the summary of a finished conversion.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "tools/facetor_tool/conversion.h"
#include "tools/facetor_tool/fit.h"
#include "tools/facetor_tool/import.h"
#include "tools/facetor_tool/mesh.h"
#include "tools/facetor_tool/reduce.h"

namespace tool {

// Writes the conversion's messages, all starting with the command's name.
class Messages {
 public:
  explicit Messages(const std::string& command) : prefix_("facetor_tool " + command + ": ") {}
  // A note about the conversion on stderr.
  void Note(const std::string& text) const;
  // Fails the conversion with a reason; gives the exit code.
  int Fail(const std::string& text) const;

 private:
  std::string prefix_;
};

// A reduction tried under some options: the mesh it leaves and how far it moves the surface.
struct ReductionTrial {
  Mesh mesh;
  Reduction reduction;
  double percent = 0;  // the deviation in percent of the model's radius; infinite when cut
  bool sided = false;  // the reduction left room for back sides

  // True when the options' limit lets the result be written.
  bool Passes(const ConvertOptions& options) const {
    return !reduction.reduced || percent <= options.maxDeviation;
  }
};

// Refuses a reduction that moves the surface too far: which limit it broke and, among the
// options that would help, those that attempt shows to pass; faces is the count of the source's
// faces, as the summary gives it, cleaned the count the simplifier started from. Gives the exit
// code.
int RefuseReduction(const Messages& say, const ConvertOptions& options,
                    const ReductionTrial& refused, std::size_t faces, std::size_t cleaned,
                    const std::function<ReductionTrial(const ConvertOptions&)>& attempt);

// The notes on stderr about what the conversion left out or changed on the way.
void Notes(const Messages& say, const Imported& imported, const Reduction& reduction,
           const Fit& fit, const std::string& keptFailure, bool flatOnly);

// What a finished conversion did, for its summary.
struct Outcome {
  const Imported& imported;
  std::size_t pointsIn;
  std::size_t facesCleaned;  // the faces once welded, without those of no area or repeated
  std::size_t facesReduced;  // the faces the reduction left, before any back side
  const Reduction& reduction;
  double percent;  // the reduction's deviation in percent of the model's radius
  const Orientation& orientation;
  const Fit& fit;
  bool kept;  // an object file's places and size were kept
  bool run;
  bool flatOnly;
};

// The summary, two lines: the faces and points in and out with what the reduction did, and what
// the programs make of the result in the words check and info use, the up axis where it was
// chosen and who runs it; with --verbose the details follow, indented.
std::string Summary(const ConvertOptions& options, const Outcome& done);

}  // namespace tool
