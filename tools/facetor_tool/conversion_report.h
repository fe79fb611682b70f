// What convert tells its user: the notes on stderr, the refusal of a reduction that moves the
// surface too far with what would help, and the summary of a finished conversion.
#pragma once

#include <cstddef>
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

// Refuses a reduction that moves the surface too far: which limit it broke, and what would help.
// Sided tells that the reduction left room for back sides; pointsBind that the points, not the
// faces, held it down.
int RefuseReduction(const Messages& say, const ConvertOptions& options, const Reduction& reduction,
                    double percent, std::size_t facesBefore, std::size_t facesAfter, bool sided,
                    bool pointsBind);

// The notes on stderr about what the conversion left out or changed on the way.
void Notes(const Messages& say, const Imported& imported, const Reduction& reduction,
           const Fit& fit, const std::string& keptFailure, bool flatOnly);

// What a finished conversion did, for its summary.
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
std::string SummaryLine(const ConvertOptions& options, const Outcome& done);

}  // namespace tool
