#include "tests/support/run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>

std::string ProgramPath(const std::string& name) {
  return std::string(FACETOR_BIN_DIR) + "/" + name;
}

namespace {

// The setting that chooses the engine's level, with its equals sign.
constexpr const char* LevelSetting = "FACETOR_ENGINE_LEVEL=";

// The directories this test program made, removed with everything in them when it ends.
struct MadeDirectories {
  std::vector<std::string> paths;
  ~MadeDirectories() {
    std::error_code ignored;
    for (const std::string& path : paths) std::filesystem::remove_all(path, ignored);
  }
};

MadeDirectories made;

// The words that run a program of ours: FACETOR_PROGRAM_LAUNCHER, split at blanks, before the
// program's path when it is set, so the same tests run a cross-built program under qemu-user or
// the WebAssembly module under node (web/node/facetor.mjs).
std::vector<std::string> LaunchWords(const std::string& path) {
  std::vector<std::string> words;
  const char* setting = std::getenv("FACETOR_PROGRAM_LAUNCHER");
  std::istringstream launcher(setting != nullptr ? setting : "");
  for (std::string word; launcher >> word;) words.push_back(word);
  words.push_back(path);
  return words;
}

}  // namespace

std::string TempDirectory() {
  std::string pattern = "/tmp/facetor-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  made.paths.push_back(pattern);
  return pattern;
}

RunResult RunProgram(const RunRequest& request) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> words = LaunchWords(ProgramPath(request.program));
  words.insert(words.end(), request.arguments.begin(), request.arguments.end());
  std::vector<std::string> environment{"PATH=/usr/bin:/bin"};
  if (const char* sanitizer = std::getenv("ASAN_OPTIONS"))
    environment.push_back(std::string("ASAN_OPTIONS=") + sanitizer);
  if (const char* sanitizer = std::getenv("UBSAN_OPTIONS"))
    environment.push_back(std::string("UBSAN_OPTIONS=") + sanitizer);
  environment.insert(environment.end(), request.environment.begin(), request.environment.end());
  // The engine level the suite runs at (a ctest label per level) reaches every program, unless
  // the test chooses one itself.
  const bool levelChosen =
      std::any_of(request.environment.begin(), request.environment.end(),
                  [](const std::string& entry) { return entry.starts_with(LevelSetting); });
  if (const char* level = std::getenv("FACETOR_ENGINE_LEVEL"); level != nullptr && !levelChosen)
    environment.push_back(std::string(LevelSetting) + level);

  pid_t child = fork();
  if (child == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    if (!request.directory.empty() && chdir(request.directory.c_str()) != 0) _exit(126);
    std::vector<char*> argv, envp;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    // The launcher is found on this process's PATH when its name has no slash.
    execvpe(words[0].c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // The programs never read their input, so a short input fits the pipe at once.
  [[maybe_unused]] ssize_t written = write(in[1], request.input.data(), request.input.size());
  close(in[1]);

  RunResult result;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    poll(fds, 2, -1);
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      } else {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}
