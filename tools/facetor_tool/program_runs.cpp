#include "tools/facetor_tool/program_runs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "tools/facetor_tool/signal_cleanup.h"

namespace tool {

namespace fs = std::filesystem;

namespace {

// A run that takes longer than this is stopped and reported.
constexpr auto RunTimeLimit = std::chrono::seconds(120);

// A tetrahedron small enough to stay harmless in either demo slot.
constexpr char Harmless[] =
    "harmless\r\nPOINTS:\r\n10 10 10\r\n-10 -10 10\r\n-10 10 -10\r\n10 -10 -10\r\n\r\nFACES:\r\n"
    "1 2 3\r\n1 3 4\r\n1 4 2\r\n2 4 3\r\n\r\n";

// A fresh folder that is removed with everything in it when this goes.
class TempFolder {
 public:
  TempFolder() {
    std::error_code error;
    fs::path base = fs::temp_directory_path(error);
    if (error) base = "/tmp";
    std::string pattern = (base / "facetor-tool-XXXXXX").string();
    const SignalsHeld held;
    if (mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
      slot_ = RemoveOnSignal(pattern);
    }
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
    KeepOnSignal(slot_);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  int slot_ = -1;  // in the table of what a signal removes
};

// One started program.
struct Child {
  pid_t pid = -1;
  int slot = -1;  // in the table of what a signal kills
  fs::path capture, out;
};

// Writes bytes to a new file; false when it cannot.
bool WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
  return static_cast<bool>(file);
}

// A whole file as bytes; empty when it cannot be read.
std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// Starts the program in the folder with its output going to files, noted for a signal to kill
// it first; the pid, or -1.
pid_t Start(const fs::path& program, const std::vector<std::string>& arguments,
            const fs::path& folder, const fs::path& capture, const fs::path& out, long frames,
            int& slot) {
  std::vector<std::string> words{program.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environment{"PATH=/usr/bin:/bin", "FACETOR_DISPLAY=headless",
                                       "FACETOR_FRAMES=" + std::to_string(frames),
                                       "FACETOR_CAPTURE=" + capture.string()};
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* value = std::getenv(name))
      environment.push_back(std::string(name) + "=" + value);
  std::vector<char*> argv, envp;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const std::string folderText = folder.string(), outText = out.string();

  const SignalsHeld held;
  const pid_t pid = fork();
  if (pid != 0) {
    if (pid > 0) slot = KillOnSignal(pid);
    return pid;
  }
  // The child: only calls that are safe after fork.
  held.ReleaseInChild();
  const int input = open("/dev/null", O_RDONLY);
  const int output = open(outText.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (input < 0 || output < 0 || dup2(input, 0) < 0 || dup2(output, 1) < 0 || dup2(output, 2) < 0)
    _exit(126);
  if (chdir(folderText.c_str()) != 0) _exit(126);
  execve(argv[0], argv.data(), envp.data());
  _exit(127);
}

// Waits for every child, stopping those that run out of time; fills in how each ended.
void WaitAll(std::vector<Child>& children, std::vector<RunOutcome>& outcomes) {
  const auto deadline = std::chrono::steady_clock::now() + RunTimeLimit;
  std::size_t running = 0;
  for (const Child& child : children) running += child.pid > 0;
  while (running > 0) {
    for (std::size_t i = 0; i < children.size(); ++i) {
      Child& child = children[i];
      if (child.pid <= 0) continue;
      int status = 0;
      const SignalsHeld held;
      const pid_t done = waitpid(child.pid, &status, WNOHANG);
      if (done == 0) {
        if (std::chrono::steady_clock::now() < deadline) continue;
        kill(child.pid, SIGKILL);
        waitpid(child.pid, &status, 0);
        outcomes[i].timedOut = true;
      }
      ForgetOnSignal(child.slot);
      if (WIFEXITED(status)) outcomes[i].exitCode = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) outcomes[i].signal = WTERMSIG(status);
      child.pid = -1;
      --running;
    }
    if (running > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

std::optional<std::string> ProgramFolder() {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return self.parent_path().string();
}

std::vector<RunOutcome> RunShowings(const std::string& file,
                                    const std::vector<const Showing*>& showings, long frames) {
  std::vector<RunOutcome> outcomes(showings.size());
  const std::optional<std::string> folder = ProgramFolder();
  TempFolder temp;
  std::error_code error;
  const fs::path object = fs::absolute(file, error);
  const std::string bytes = ReadFile(object);
  std::vector<Child> children(showings.size());

  for (std::size_t i = 0; i < showings.size(); ++i) {
    const Showing& showing = *showings[i];
    RunOutcome& outcome = outcomes[i];
    const char* name = showing.program == Program::Facetor       ? "facetor"
                       : showing.program == Program::FacetorFlat ? "facetor_flat"
                                                                 : "facetor_demo";
    const fs::path program = fs::path(folder.value_or("")) / name;
    if (!folder || access(program.c_str(), X_OK) != 0) {
      outcome.notStarted = "no " + std::string(name) + " next to facetor_tool";
      continue;
    }
    if (temp.path().empty()) {
      outcome.notStarted = "no temporary folder";
      continue;
    }
    const fs::path own = temp.path() / std::to_string(i);
    fs::create_directory(own, error);
    std::vector<std::string> arguments;
    if (showing.demoFile == nullptr) {
      arguments.push_back(object.string());
    } else {
      const bool first = std::string(showing.demoFile) == "cube.xyz";
      if (!WriteFile(own / "cube.xyz", first ? bytes : Harmless) ||
          !WriteFile(own / "thing.xyz", first ? Harmless : bytes)) {
        outcome.notStarted = "cannot write the demo's files";
        continue;
      }
    }
    Child& child = children[i];
    child.capture = own / "frames.raw";
    child.out = own / "output.txt";
    child.pid = Start(program, arguments, own, child.capture, child.out, frames, child.slot);
    outcome.started = child.pid > 0;
    if (!outcome.started) outcome.notStarted = "cannot start " + std::string(name);
  }

  WaitAll(children, outcomes);

  for (std::size_t i = 0; i < showings.size(); ++i) {
    RunOutcome& outcome = outcomes[i];
    if (!outcome.started) continue;
    const auto size = fs::file_size(children[i].capture, error);
    outcome.framesShown = error ? 0 : static_cast<long>(size / FrameRecordBytes);
    outcome.output = ReadFile(children[i].out);
    std::istringstream lines(outcome.output);
    for (std::string line; std::getline(lines, line);)
      if (line.starts_with("Runtime error ")) outcome.stopLine = line;
  }
  return outcomes;
}

}  // namespace tool
