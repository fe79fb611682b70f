// The convert command: a mesh file or an object file in, an object file out that every program
// shows.
#include <cstdio>

#include "tools/facetor_tool/cli.h"
#include "tools/facetor_tool/commands.h"
#include "tools/facetor_tool/conversion.h"

namespace tool {

int ConvertCommand(const std::vector<std::string>& words) {
  ConvertOptions options;
  try {
    const CommandLine line = ParseCommandLine(words, ConversionOptionSpecs());
    if (line.Has("--help")) {
      std::fputs(HelpText("convert").c_str(), stdout);
      return ExitOk;
    }
    if (line.operands.size() < 2) throw UsageError{"IN and OUT.xyz are both needed"};
    if (line.operands.size() > 2) throw UsageError{"only IN and OUT.xyz are taken"};
    options.in = line.operands[0];
    options.out = line.operands[1];
    ReadConversionOptions(line, options);
  } catch (const UsageError& mistake) {
    const std::string help = HelpText("convert");
    std::fprintf(stderr, "facetor_tool convert: %s\n%s\nTry 'facetor_tool convert --help'.\n",
                 mistake.message.c_str(), help.substr(0, help.find('\n')).c_str());
    return ExitUsage;
  }
  return RunConversion(options, stdout);
}

}  // namespace tool
