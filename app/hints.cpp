#include "app/hints.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "app/file_kind.h"
#include "app/settings_help.h"
#include "facts/facts.h"
#include "platform/printable.h"
#include "runtime/stop.h"

namespace hints {

namespace {

namespace fs = std::filesystem;

// The word as the shell reads it back: as it is when it holds only the usual characters, else
// quoted, with $'...' and escapes where it holds a control byte.
std::string ShellWord(const std::string& word) {
  const std::string_view plain =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_./:@%+=,-";
  if (!word.empty() && word.find_first_not_of(plain) == std::string::npos) return word;
  const bool control = platform::Printable(word) != word;
  std::string quoted = control ? "$'" : "'";
  for (char c : word) {
    if (c == '\\' && control)
      quoted += "\\\\";
    else if (c == '\'')
      quoted += control ? "\\'" : "'\\''";
    else
      quoted += control ? platform::Printable(std::string_view(&c, 1)) : std::string(1, c);
  }
  return quoted + "'";
}

// A name as a line may show it: no control byte reaches the terminal.
std::string Shown(const std::string& name) {
  return platform::Printable(name);
}

// The name of a new object file beside the given one: its ending replaced by .xyz, or, when it
// is an object file already, the name with a mark before the ending.
std::string ObjectFileBeside(const std::string& name, const char* mark) {
  fs::path path(name);
  if (path.extension() == ".xyz") return path.replace_extension().string() + mark + ".xyz";
  return path.replace_extension(".xyz").string();
}

// Whether the argument asks for the help, or for the version.
bool AsksForHelp(const std::string& argument) {
  return argument == "--help" || argument == "-h";
}
bool AsksForVersion(const std::string& argument) {
  return argument == "--version";
}

// The lines for a refused file whose kind the programs can name; nothing for any other.
std::vector<std::string> FileHint(const std::string& program, const std::string& file) {
  const std::string prefix = program + ": ";
  switch (KindOfFile(file)) {
    case FileKind::Mesh: {
      const std::string view = program == "facetor_flat" ? "view --flat " : "view ";
      return {prefix + Shown(file) + " is a mesh, not an object file: `facetor_tool " + view +
                  ShellWord(file) + "` shows it",
              prefix + "`facetor_tool convert " + ShellWord(file) + " " +
                  ShellWord(ObjectFileBeside(file, "")) + "` makes an object file of it"};
    }
    case FileKind::LfObjectFile:
      return {prefix + "the lines of " + Shown(file) +
                  " end with LF alone, and the programs end a " + "line at CR",
              prefix + "`facetor_tool convert " + ShellWord(file) + " " +
                  ShellWord(ObjectFileBeside(file, "-cr")) + "` writes it with CR LF line ends"};
    case FileKind::Missing:
    case FileKind::Other:
      break;
  }
  return {};
}

// Whether the folder holds both of the demo's files.
bool HoldsDemoFiles(const fs::path& folder) {
  std::error_code error;
  for (const ShownObject& shown : DemoObjects)
    if (!fs::is_regular_file(folder / shown.file, error)) return false;
  return true;
}

// The folder that holds the demo's files beside the program: the installed share folder, found
// from the program's own place, else the data folder of the sources it was built from.
std::optional<fs::path> DemoFolder() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    const fs::path installed = (program.parent_path() / FACETOR_BIN_TO_DATA).lexically_normal();
    if (HoldsDemoFiles(installed)) return installed;
  }
  if (HoldsDemoFiles(FACETOR_SOURCE_DATA_DIR)) return fs::path(FACETOR_SOURCE_DATA_DIR);
  return std::nullopt;
}

// The command that starts the program again from another folder.
std::string CommandFromElsewhere(const Start& start) {
  if (start.invoked.find('/') == std::string::npos) return ShellWord(start.invoked);
  std::error_code error;
  const fs::path absolute = fs::absolute(start.invoked, error);
  return ShellWord(error ? start.invoked : absolute.lexically_normal().string());
}

// The help: the usage, what the program shows, the settings, where the manual is.
std::vector<std::string> Help(const std::string& program) {
  const bool demo = program == "facetor_demo";
  std::vector<std::string> lines;
  if (demo) {
    lines = {"Usage: facetor_demo",
             "Shows cube.xyz Gouraud-shaded beside thing.xyz flat-shaded, both read from the",
             "current folder, spinning until a key is pressed."};
  } else {
    lines = {"Usage: " + program + " <file.xyz>",
             std::string("Spins the object file's object, ") +
                 (program == "facetor_flat" ? "flat-shaded in grey" : "Gouraud-shaded") +
                 ", until a key is pressed."};
  }
  lines.push_back("");
  lines.push_back("Settings, in the environment:");
  std::string_view table = SettingsHelp;
  while (!table.empty()) {
    const std::size_t end = table.find('\n');
    lines.emplace_back(table.substr(0, end));
    table.remove_prefix(end == std::string_view::npos ? table.size() : end + 1);
  }
  lines.push_back("");
  lines.push_back("The manual: man " + program +
                  ". Meshes (OBJ, STL, PLY...) come in with facetor_tool.");
  return lines;
}

// The guard alive, if any: what it was made with and the handler it wraps.
struct Armed {
  Start start;
  OnRefusal::Lines make;
  StopHandler previous;
};
std::optional<Armed> armed;

// The stop handler while a guard lives: a halt first writes the guard's lines.
void StopWithHints(int code, const std::string& line) {
  if (code == 0 && line.empty()) Write(armed->make(armed->start));
  armed->previous(code, line);
}

}  // namespace

std::vector<std::string> Asked(const Start& start) {
  if (AsksForHelp(start.argument)) return Help(start.program);
  if (AsksForVersion(start.argument)) return {start.program + " " + FACETOR_VERSION};
  return {};
}

std::vector<std::string> ViewerRefusal(const Start& start) {
  const std::string& argument = start.argument;
  std::error_code error;
  const bool exists = fs::exists(argument, error);
  if (!exists && (AsksForHelp(argument) || AsksForVersion(argument))) return Asked(start);
  if (!exists && argument.size() > 1 && argument[0] == '-') {
    return {start.program + ": " + Shown(argument) + " looks like an option; " + start.program +
            " takes only the object file, and its settings from the environment (" + start.program +
            " --help)"};
  }
  return FileHint(start.program, argument);
}

std::vector<std::string> DemoRefusal(const Start& start) {
  std::vector<std::string> lines;
  for (const ShownObject& shown : DemoObjects) {
    if (KindOfFile(shown.file) == FileKind::Missing) {
      std::error_code error;
      const fs::path here = fs::current_path(error);
      lines.push_back(start.program + ": " + shown.file + " is not in " +
                      (error ? std::string("the current folder") : Shown(here.string())) +
                      ", and the demo reads " + DemoObjects[0].file + " and " +
                      DemoObjects[1].file + " from the current folder");
      if (std::optional<fs::path> folder = DemoFolder()) {
        lines.push_back(start.program + ": both are in " + Shown(folder->string()) + ": `cd " +
                        ShellWord(folder->string()) + " && " + CommandFromElsewhere(start) + "`");
      }
      break;
    }
    lines = FileHint(start.program, shown.file);
    if (!lines.empty()) break;
  }
  for (std::string& line : Asked(start)) lines.push_back(std::move(line));
  return lines;
}

void Write(const std::vector<std::string>& lines) {
  // After the program's own lines, wherever standard output goes.
  std::fflush(stdout);
  for (const std::string& line : lines) std::fprintf(stderr, "%s\n", line.c_str());
}

OnRefusal::OnRefusal(Start start, Lines make) {
  armed = Armed{std::move(start), make, SetStopHandler(StopWithHints)};
}

OnRefusal::~OnRefusal() {
  SetStopHandler(armed->previous);
  armed.reset();
}

}  // namespace hints
