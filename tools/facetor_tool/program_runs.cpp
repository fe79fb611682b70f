#include "tools/facetor_tool/program_runs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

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
    } else {
      cause_ = "cannot make one in " + base.string() + ": " + std::strerror(errno);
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
  // Why there is none.
  const std::string& cause() const { return cause_; }

 private:
  fs::path path_;
  std::string cause_;
  int slot_ = -1;  // in the table of what a signal removes
};

// One started program and what it sends: frames into a FIFO, its messages into a pipe. Nothing
// of a run lies on disk, so that a small temporary folder cannot fail it.
struct Child {
  pid_t pid = -1;
  int slot = -1;    // in the table of what a signal kills
  int frames = -1;  // the FIFO's reading end, -1 once closed
  int output = -1;  // the pipe's reading end, -1 once closed
  std::uintmax_t frameBytes = 0;
  std::string text;  // what it wrote, up to MostOutput bytes
};

// The most of a program's messages that is kept; the rest is read and dropped.
constexpr std::size_t MostOutput = 1 << 20;

// Writes bytes to a new file; the cause when it cannot.
std::string WriteFile(const fs::path& path, const std::string& bytes) {
  errno = 0;
  std::ofstream file(path, std::ios::binary);
  file << bytes;
  file.close();
  if (file) return {};
  return errno != 0 ? std::strerror(errno) : "it cannot be written";
}

// A whole file as bytes; empty when it cannot be read.
std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// Reads what the descriptor holds now; closes it at its end. Counts the bytes, and keeps them
// up to the room left in the text when there is one.
void Drain(int& fd, std::uintmax_t& count, std::string* text) {
  char buffer[65536];
  while (fd >= 0) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      close(fd);
      fd = -1;
      return;
    }
    count += static_cast<std::uintmax_t>(n);
    if (text != nullptr && text->size() < MostOutput)
      text->append(buffer,
                   std::min<std::size_t>(static_cast<std::size_t>(n), MostOutput - text->size()));
  }
}

// Reads all a child's descriptors hold now.
void DrainAll(Child& child) {
  std::uintmax_t ignored = 0;
  Drain(child.frames, child.frameBytes, nullptr);
  Drain(child.output, ignored, &child.text);
}

// Makes the FIFO the program captures into and opens it for reading without waiting; the
// descriptor, or -1 with the cause. Opened for writing too, it never reads as ended, not before
// the program opens it nor after: what it holds is read until there is no more.
int OpenFrames(const fs::path& path, std::string& cause) {
  if (mkfifo(path.c_str(), 0600) != 0) {
    cause = std::strerror(errno);
    return -1;
  }
  const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) cause = std::strerror(errno);
  return fd;
}

// Starts the program in the folder, capturing into the FIFO at capture, with its messages going
// into the pipe's writing end, noted for a signal to kill it first; the pid, or -1.
pid_t Start(const fs::path& program, const std::vector<std::string>& arguments,
            const fs::path& folder, const fs::path& capture, int output, long frames, int& slot) {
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
  const std::string folderText = folder.string();

  const SignalsHeld held;
  const pid_t pid = fork();
  if (pid != 0) {
    if (pid > 0) slot = KillOnSignal(pid);
    return pid;
  }
  // The child: only calls that are safe after fork.
  held.ReleaseInChild();
  const int input = open("/dev/null", O_RDONLY);
  if (input < 0 || dup2(input, 0) < 0 || dup2(output, 1) < 0 || dup2(output, 2) < 0) _exit(126);
  if (chdir(folderText.c_str()) != 0) _exit(126);
  execve(argv[0], argv.data(), envp.data());
  _exit(127);
}

// Waits for every child, reading what it sends as it comes and stopping those that run out of
// time; fills in how each ended.
void WaitAll(std::vector<Child>& children, std::vector<RunOutcome>& outcomes) {
  const auto deadline = std::chrono::steady_clock::now() + RunTimeLimit;
  std::size_t running = 0;
  for (const Child& child : children) running += child.pid > 0;
  while (running > 0) {
    for (std::size_t i = 0; i < children.size(); ++i) {
      Child& child = children[i];
      if (child.pid <= 0) continue;
      DrainAll(child);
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
      // Whatever it sent before it ended is there to be read.
      DrainAll(child);
    }
    if (running == 0) break;
    // Sleeps until a child sends something, or a little while for the next look at the ends.
    std::vector<pollfd> sending;
    for (const Child& child : children)
      for (int fd : {child.frames, child.output})
        if (child.pid > 0 && fd >= 0) sending.push_back({fd, POLLIN, 0});
    poll(sending.data(), sending.size(), 5);
  }
}

}  // namespace

std::optional<std::string> ProgramFolder() {
  std::error_code error;
  // The link names the running executable itself, so the result doesn't depend on the current
  // folder or on how the tool was called.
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
      outcome.notStarted = "no temporary folder: " + temp.cause();
      continue;
    }
    const fs::path own = temp.path() / std::to_string(i);
    if (!fs::create_directory(own, error)) {
      outcome.notStarted = "cannot make a folder in " + temp.path().string() + ": " +
                           (error ? error.message() : "it is there already");
      continue;
    }
    std::vector<std::string> arguments;
    if (showing.demoFile == nullptr) {
      arguments.push_back(object.string());
    } else {
      const bool first = std::string(showing.demoFile) == "cube.xyz";
      std::string cause = WriteFile(own / "cube.xyz", first ? bytes : Harmless);
      if (cause.empty()) cause = WriteFile(own / "thing.xyz", first ? Harmless : bytes);
      if (!cause.empty()) {
        outcome.notStarted =
            "cannot write the demo's files in " + temp.path().string() + ": " + cause;
        continue;
      }
    }
    Child& child = children[i];
    std::string cause;
    const fs::path capture = own / "frames.raw";
    child.frames = OpenFrames(capture, cause);
    int output[2] = {-1, -1};
    if (child.frames >= 0 && pipe2(output, O_CLOEXEC | O_NONBLOCK) != 0)
      cause = std::strerror(errno);
    if (child.frames < 0 || output[0] < 0) {
      outcome.notStarted =
          "cannot make the FIFO for its frames in " + temp.path().string() + ": " + cause;
      if (child.frames >= 0) close(child.frames);
      child.frames = -1;
      continue;
    }
    child.output = output[0];
    // The program writes its messages without waiting; only the reading end does not wait.
    fcntl(output[1], F_SETFL, fcntl(output[1], F_GETFL) & ~O_NONBLOCK);
    child.pid = Start(program, arguments, own, capture, output[1], frames, child.slot);
    close(output[1]);
    outcome.started = child.pid > 0;
    if (!outcome.started) outcome.notStarted = "cannot start " + std::string(name);
  }

  WaitAll(children, outcomes);

  for (std::size_t i = 0; i < showings.size(); ++i) {
    Child& child = children[i];
    for (int* fd : {&child.frames, &child.output})
      if (*fd >= 0) close(std::exchange(*fd, -1));
    RunOutcome& outcome = outcomes[i];
    if (!outcome.started) continue;
    outcome.framesShown = static_cast<long>(child.frameBytes / FrameRecordBytes);
    outcome.output = std::move(child.text);
    std::istringstream lines(outcome.output);
    for (std::string line; std::getline(lines, line);)
      if (line.starts_with("Runtime error ")) outcome.stopLine = line;
  }
  return outcomes;
}

}  // namespace tool
