// facetor_tool: brings meshes into object files and checks object files before they run.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/facetor_tool/commands.h"
#include "tools/facetor_tool/signal_cleanup.h"

namespace {

// Runs the command the words name; gives its exit code.
int Dispatch(std::vector<std::string> words) {
  using namespace tool;
  if (words.empty()) {
    const std::string help = HelpText("");
    std::fprintf(stderr, "facetor_tool: a command is missing\n%s\nTry 'facetor_tool --help'.\n",
                 help.substr(0, help.find('\n')).c_str());
    return ExitUsage;
  }
  const std::string command = words.front();
  words.erase(words.begin());
  if (command == "--help" || command == "-h") {
    std::fputs(HelpText("").c_str(), stdout);
    return ExitOk;
  }
  if (command == "help") {
    const std::string topic = words.empty() ? "" : words.front();
    if (!topic.empty() && topic != "convert" && topic != "check" && topic != "info" &&
        topic != "view") {
      std::fprintf(stderr, "facetor_tool: no command %s\n", topic.c_str());
      return ExitUsage;
    }
    std::fputs(HelpText(topic).c_str(), stdout);
    return ExitOk;
  }
  if (command == "convert") return ConvertCommand(words);
  if (command == "check") return CheckCommand(words);
  if (command == "info") return InfoCommand(words);
  if (command == "view") return ViewCommand(words);
  std::fprintf(stderr, "facetor_tool: unknown command %s (try facetor_tool --help)\n",
               command.c_str());
  return ExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  // A write beyond the file-size limit (`ulimit -f`) is a file that cannot be written, told
  // with its cause, not a silent death.
  std::signal(SIGXFSZ, SIG_IGN);
  tool::RemoveTemporariesOnSignal();
  const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int code = Dispatch(words);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "facetor_tool: cannot write its output: %s\n", std::strerror(errno));
    // A report that did not reach its file (a full disk) is no success; convert's product is
    // OUT, written or not as its exit code says, and only its summary is lost.
    const bool converted = !words.empty() && words.front() == "convert";
    if (code == tool::ExitOk && !converted) return tool::ExitProblems;
  }
  return code;
}
