/*
 * Sorts the words of a command line into operands, flags and values by a table of options, and
 * turns option texts into checked numbers. The parser only stores text: a caller fetches it with
 * Value and passes it to WholeNumber or Number with the option's name for the message. Mistakes
 * leave as a thrown UsageError, so no half-read result is returned.
 */
#include "tools/facetor_tool/cli.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tool {

// Looks among the values alone: a flag that was given yields nullopt here, while Has sees both.
std::optional<std::string> CommandLine::Value(const std::string& name) const {
  auto at = values.find(name);
  if (at == values.end()) return std::nullopt;
  return at->second;
}

CommandLine ParseCommandLine(const std::vector<std::string>& words,
                             const std::vector<OptionSpec>& specs) {
  CommandLine line;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string word = words[i];
    // A lone "-" and an empty word count as operands; any other word with a leading dash must be a
    // known option unless "--" came before it.
    if (optionsEnded || word == "-" || !word.starts_with("-")) {
      line.operands.push_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    if (word == "-h") word = "--help";
    std::optional<std::string> inlineValue;
    // The first "=" splits, so "--title=a=b" gives "a=b", and "--title=" gives an empty value
    // rather than a missing one.
    if (const std::size_t equals = word.find('='); equals != std::string::npos) {
      inlineValue = word.substr(equals + 1);
      word.resize(equals);
    }
    const OptionSpec* spec = nullptr;
    for (const OptionSpec& candidate : specs)
      if (candidate.name == word) spec = &candidate;
    if (spec == nullptr) throw UsageError{"unknown option " + word};
    if (!spec->takesValue) {
      if (inlineValue) throw UsageError{word + " takes no value"};
      line.flags.insert(word);
      continue;
    }
    if (!inlineValue) {
      if (i + 1 == words.size()) throw UsageError{word + " needs a value"};
      // The next word is taken whatever it looks like, so "--up -x" works; stepping i keeps it
      // from being read again.
      inlineValue = words[++i];
    }
    // A repeated option keeps its last value.
    line.values[word] = *inlineValue;
  }
  return line;
}

long WholeNumber(const std::string& option, const std::string& text, long lo, long hi) {
  char* end = nullptr;
  // strtol reports overflow only through errno and never clears it, so an old error would refuse a
  // good number.
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  // "12abc" leaves end at "a" and is refused. strtol would skip leading blanks, hence the test of
  // the first character.
  if (text.empty() || errno != 0 || *end != '\0' || value < lo || value > hi ||
      !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' || text[0] == '+')) {
    throw UsageError{option + " needs a whole number from " + std::to_string(lo) + " to " +
                     std::to_string(hi) + ", not \"" + text + "\""};
  }
  return value;
}

std::string ShellWord(const std::string& path, const std::string& placeholder) {
  if (path.empty() || Printable(path) != path) return placeholder;
  // A word that starts as an option does is given as a path from the current folder.
  const std::string word = path.front() == '-' ? "./" + path : path;
  const bool plain = std::all_of(word.begin(), word.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("._/+-,:@%=", c) != nullptr;
  });
  if (plain) return word;
  std::string quoted = "'";
  // A single quote cannot stand inside single quotes, so each one closes them, adds an escaped
  // quote and opens them again: it's becomes 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

double Number(const std::string& option, const std::string& text, double lo, double hi) {
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  // strtod also reads "inf" and "nan"; a NaN would slip past both range comparisons, so isfinite
  // has to catch it.
  if (text.empty() || errno != 0 || *end != '\0' || !std::isfinite(value) || value < lo ||
      value > hi || std::isspace(static_cast<unsigned char>(text[0]))) {
    throw UsageError{option + " needs a number from " + std::to_string(static_cast<long>(lo)) +
                     " to " + std::to_string(static_cast<long>(hi)) + ", not \"" + text + "\""};
  }
  return value;
}

}  // namespace tool
