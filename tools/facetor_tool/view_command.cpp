// The view command: any mesh or object file on the screen in one step, converted into a private
// temporary object file that facetor or facetor_flat then shows with the user's settings.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tools/facetor_tool/cli.h"
#include "tools/facetor_tool/commands.h"
#include "tools/facetor_tool/conversion.h"
#include "tools/facetor_tool/program_runs.h"
#include "tools/facetor_tool/temp_file.h"

extern char** environ;

namespace tool {

namespace {

// The running program, for the handler that passes a signal on to it.
volatile sig_atomic_t shownProgram = 0;

// Passes the signal on to the running program.
void PassOn(int signal) {
  if (shownProgram > 0) kill(static_cast<pid_t>(shownProgram), signal);
}

// Handles a signal its own way for as long as it lives, while a program runs: ignored, as a
// shell ignores Ctrl-C so that it ends the program and the tool then removes its file, or passed
// on, so that a signal sent to the tool alone (kill, timeout, a closing session) ends the program
// with the tool and the terminal comes back. A signal the tool was started ignoring stays ignored.
class SignalWhileShown {
 public:
  SignalWhileShown(int signal, void (*handler)(int)) : signal_(signal) {
    sigaction(signal_, nullptr, &previous_);
    if (previous_.sa_handler == SIG_IGN) return;
    struct sigaction during {};
    during.sa_handler = handler;
    sigemptyset(&during.sa_mask);
    sigaction(signal_, &during, nullptr);
  }
  ~SignalWhileShown() { sigaction(signal_, &previous_, nullptr); }
  SignalWhileShown(const SignalWhileShown&) = delete;
  SignalWhileShown& operator=(const SignalWhileShown&) = delete;
  const struct sigaction& previous() const { return previous_; }

 private:
  int signal_;
  struct sigaction previous_ {};
};

// Runs the program on the file with the tool's own environment and standard streams; gives its
// exit code, or 128 and the signal that ended it.
int Show(const std::string& program, const std::string& file) {
  const SignalWhileShown interrupt(SIGINT, SIG_IGN), quit(SIGQUIT, SIG_IGN);
  // Held back until the program's number is known, so that none is lost in between.
  sigset_t passed, unblocked;
  sigemptyset(&passed);
  sigaddset(&passed, SIGTERM);
  sigaddset(&passed, SIGHUP);
  sigprocmask(SIG_BLOCK, &passed, &unblocked);
  const SignalWhileShown terminate(SIGTERM, PassOn), hangUp(SIGHUP, PassOn);
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    sigprocmask(SIG_SETMASK, &unblocked, nullptr);
    std::fprintf(stderr, "facetor_tool view: cannot start %s: %s\n", program.c_str(),
                 std::strerror(errno));
    return ExitProblems;
  }
  if (child == 0) {
    // The program gets the signals as the tool got them.
    sigaction(SIGINT, &interrupt.previous(), nullptr);
    sigaction(SIGQUIT, &quit.previous(), nullptr);
    sigaction(SIGTERM, &terminate.previous(), nullptr);
    sigaction(SIGHUP, &hangUp.previous(), nullptr);
    sigprocmask(SIG_SETMASK, &unblocked, nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(file.c_str()), nullptr};
    execve(argv[0], argv, environ);
    std::fprintf(stderr, "facetor_tool view: cannot start %s: %s\n", program.c_str(),
                 std::strerror(errno));
    _exit(127);
  }
  shownProgram = child;
  sigprocmask(SIG_SETMASK, &unblocked, nullptr);
  int status = 0;
  int waited = 0;
  while ((waited = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
  }
  sigprocmask(SIG_BLOCK, &passed, nullptr);
  shownProgram = 0;
  sigprocmask(SIG_SETMASK, &unblocked, nullptr);
  if (waited < 0) return ExitProblems;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace

int ViewCommand(const std::vector<std::string>& words) {
  ConvertOptions options;
  options.command = "view";
  bool flat = false;
  try {
    std::vector<OptionSpec> specs = ConversionOptionSpecs();
    specs.push_back({"--gouraud", false});
    const CommandLine line = ParseCommandLine(words, specs);
    if (line.Has("--help")) {
      std::fputs(HelpText("view").c_str(), stdout);
      return ExitOk;
    }
    if (line.operands.empty()) throw UsageError{"the file to view is missing"};
    if (line.operands.size() > 1) throw UsageError{"one file at a time"};
    if (line.Has("--flat") && line.Has("--gouraud"))
      throw UsageError{"--flat and --gouraud exclude each other"};
    if (line.Has("--title")) throw UsageError{"unknown option --title"};
    options.in = line.operands[0];
    ReadConversionOptions(line, options);
    flat = line.Has("--flat");
  } catch (const UsageError& mistake) {
    const std::string help = HelpText("view");
    std::fprintf(stderr, "facetor_tool view: %s\n%s\nTry 'facetor_tool view --help'.\n",
                 mistake.message.c_str(), help.substr(0, help.find('\n')).c_str());
    return ExitUsage;
  }
  const char* name = flat ? "facetor_flat" : "facetor";
  const std::optional<std::string> folder = ProgramFolder();
  const std::string program = (std::filesystem::path(folder.value_or("")) / name).string();
  if (!folder || access(program.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "facetor_tool view: no %s next to facetor_tool (in %s)\n", name,
                 Printable(folder.value_or("?")).c_str());
    return ExitProblems;
  }
  const TempFile file("", "facetor-view-", ".xyz");
  if (!file.ok()) {
    std::fprintf(stderr, "facetor_tool view: cannot make a temporary file: %s\n",
                 std::strerror(errno));
    return ExitProblems;
  }
  options.out = file.path();
  const int converted = RunConversion(options, stderr);
  if (converted != ExitOk) return converted;
  return Show(program, file.path());
}

}  // namespace tool
