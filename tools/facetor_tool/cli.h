// The command line of facetor_tool: options anywhere among the operands, "--" ends them.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/printable.h"

namespace tool {

// A mistake in the command line; the tool shows it with the usage and exits with 2.
struct UsageError {
  std::string message;
};

struct OptionSpec {
  std::string name;  // "--faces"
  bool takesValue;
};

struct CommandLine {
  std::vector<std::string> operands;
  std::set<std::string> flags;
  std::map<std::string, std::string> values;

  bool Has(const std::string& name) const { return flags.contains(name) || values.contains(name); }
  std::optional<std::string> Value(const std::string& name) const;
};

// Splits the words after the command into operands and the known options; "-h" is "--help".
CommandLine ParseCommandLine(const std::vector<std::string>& words,
                             const std::vector<OptionSpec>& specs);

// A whole number from lo to hi for an option, or a usage error naming it.
long WholeNumber(const std::string& option, const std::string& text, long lo, long hi);

// A name as it may be printed: control bytes become escapes, so that no file name can move the
// cursor or end a line of the tool's output.
using platform::Printable;

// The path as a word to type at a shell prompt: as it is when it holds only plain characters,
// else in single quotes, behind "./" when it starts as an option does; the placeholder when it
// holds a byte a terminal line must not show.
std::string ShellWord(const std::string& path, const std::string& placeholder);

// A number from lo to hi for an option, or a usage error naming it.
double Number(const std::string& option, const std::string& text, double lo, double hi);

}  // namespace tool
