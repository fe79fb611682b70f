// A mesh file or object file in, an object file out that the programs show: the work of convert,
// and of view before it shows the result.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tools/facetor_tool/cli.h"
#include "tools/facetor_tool/engine_facts.h"
#include "tools/facetor_tool/import.h"
#include "tools/facetor_tool/sides.h"

namespace tool {

struct ConvertOptions {
  std::string command = "convert";  // for messages: "facetor_tool convert: ..."
  std::string in, out;
  std::size_t maxFaces = MaxFaces;
  std::size_t maxPoints = MaxPointsGouraud;
  std::optional<UpAxis> up;      // unset: the file's own, else y
  std::optional<double> radius;  // unset: the screen-filling one, or an object file's own size
  Sides sides = Sides::Auto;
  double maxDeviation = 5;  // percent of the model's radius
  bool force = false;
  std::string title;  // empty: the name of IN, or an object file's own title
  bool progress = false;
  bool run = true;
  bool verbose = false;  // the summary's details too
};

// The options convert and view share, as the command line knows them.
std::vector<OptionSpec> ConversionOptionSpecs();

// Reads the shared options from a parsed command line into the options.
void ReadConversionOptions(const CommandLine& line, ConvertOptions& options);

// Converts IN into OUT; prints the notes on stderr and the summary on the stream (on stderr too
// when the object goes to standard output); gives the exit code: 0 written, 1 not (with the
// reason on stderr).
int RunConversion(ConvertOptions options, std::FILE* summary);

}  // namespace tool
