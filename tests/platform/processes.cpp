/*
 * Starts other programs by fork and execve, and gathers how they ended. Process leaves its child
 * in the background and notes its wait status once, which Running, Wait and the destructor share;
 * RunCommand blocks until its child has closed its output and ended. WaitUntil is the polling loop
 * under Wait and is also open to the tests. The remaining functions prepare or read what such runs
 * need: tool paths, settings and files.
 */
#include "tests/platform/processes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

// The pointers lead into the strings themselves, so words must stay alive and unchanged until
// execve; the null marks the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (auto& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

int ExitCode(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

Process::Process(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 const std::string& directory, const std::string& outputFile) {
  std::vector<std::string> words = argv;
  std::vector<std::string> settings{"PATH=/usr/bin:/bin"};
  for (const std::string name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "HOME"}) {
    // The "=" is part of the match, so a setting such as HOMEPAGE=x does not pass for HOME.
    const bool given =
        std::any_of(environment.begin(), environment.end(),
                    [&](const auto& setting) { return setting.rfind(name + "=", 0) == 0; });
    if (const char* value = std::getenv(name.c_str()); value != nullptr && !given)
      settings.push_back(name + "=" + value);
  }
  settings.insert(settings.end(), environment.begin(), environment.end());
  const std::string output = outputFile.empty() ? "/dev/null" : outputFile;
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Failures in the child reach the caller only as exit codes: 126 for the preparations, 127
    // when execve fails. _exit skips the exit handlers and buffers copied from the parent.
    if (in < 0 || out < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    // The output file is already open, so its relative path counts from the caller's directory,
    // but a relative argv[0] would count from the new one.
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
    // A new process group, so that a key or signal meant for it reaches nothing else.
    setpgid(0, 0);
    auto argvPointers = Pointers(words);
    auto envPointers = Pointers(settings);
    execve(words[0].c_str(), argvPointers.data(), envPointers.data());
    _exit(127);
  }
}

Process::~Process() {
  // Running reaps a child that has ended, so the signal goes only to one whose pid is still its
  // own.
  if (Running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
  }
}

bool Process::Running() {
  // waitpid hands out a child's status only once, so it is kept; -1 means not ended yet.
  if (status_ != -1) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = status;
    return false;
  }
  return true;
}

int Process::Wait(std::chrono::milliseconds timeout) {
  // The condition itself stores status_ when the child ends. After a timeout the program runs on,
  // and Wait may be called again.
  if (!WaitUntil([this] { return !Running(); }, timeout)) return -1;
  return ExitCode(status_);
}

CommandResult RunCommand(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> words = argv;
  std::vector<std::string> settings;
  for (char** entry = environ; *entry != nullptr; ++entry) settings.emplace_back(*entry);
  settings.insert(settings.end(), environment.begin(), environment.end());
  const pid_t child = fork();
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    auto argvPointers = Pointers(words);
    auto envPointers = Pointers(settings);
    execve(words[0].c_str(), argvPointers.data(), envPointers.data());
    _exit(127);
  }
  // While the parent held this write end open, read would never report the end of the output.
  close(out[1]);
  CommandResult result;
  char buffer[65536];
  // The pipe is emptied before waitpid, since a child with more output than the pipe holds would
  // block and never end.
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    result.out.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  result.exitCode = ExitCode(status);
  return result;
}

std::string FindTool(const std::string& name) {
  for (const char* folder : {"/usr/bin/", "/bin/", "/usr/local/bin/"}) {
    const std::string path = folder + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Tested before the clock, so the condition runs at least once, even with a timeout of zero.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

std::string WithoutLeakChecks() {
  const char* options = std::getenv("ASAN_OPTIONS");
  std::string setting = "ASAN_OPTIONS=";
  // The added option goes last, so it overrides an earlier one: "a=1" becomes
  // "ASAN_OPTIONS=a=1:detect_leaks=0".
  if (options != nullptr && *options != '\0') setting = setting + options + ":";
  return setting + "detect_leaks=0";
}

void WriteDemoObjects(const std::string& directory) {
  const std::string square =
      "square, two triangles\r\nPOINTS:\r\n-50 -50 0\r\n50 -50 0\r\n50 50 0\r\n-50 50 0\r\n\r\n"
      "FACES:\r\n1 3 2\r\n1 4 3\r\n\r\n";
  for (const char* name : {"/cube.xyz", "/thing.xyz"}) {
    // Binary mode keeps the CR LF line ends as written, and the temporary stream closes the file
    // before the next one is opened.
    std::ofstream(directory + name, std::ios::binary) << square;
  }
}
