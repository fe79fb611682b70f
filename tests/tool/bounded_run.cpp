/*
 * Runs facetor_tool under a deadline and gathers its two output streams while it runs. Words and
 * environment are built before the fork, so the child only sets up its group, file-size limit and
 * descriptors and then execs. The parent reads until both streams end or the time is up, then
 * reaps the child in either case, so a run that timed out still returns what it had written.
 */
#include "tests/tool/bounded_run.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace tool_test {

BoundedResult ToolWithin(const BoundedRequest& request) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
  // FACETOR_PROGRAM_LAUNCHER runs the tool as RunProgram does.
  std::vector<std::string> words;
  const char* launcher = std::getenv("FACETOR_PROGRAM_LAUNCHER");
  std::istringstream launch(launcher != nullptr ? launcher : "");
  for (std::string word; launch >> word;) words.push_back(word);
  words.push_back(ProgramPath("facetor_tool"));
  words.insert(words.end(), request.arguments.begin(), request.arguments.end());
  std::vector<std::string> environment{"PATH=/usr/bin:/bin"};
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
    if (const char* value = std::getenv(name))
      environment.push_back(std::string(name) + "=" + value);
  environment.insert(environment.end(), request.environment.begin(), request.environment.end());
  std::vector<char*> argv, envp;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    // Parent and child both set the group, so it exists whichever of them runs first. The kill at
    // the deadline needs it to reach what the tool or its launcher started.
    setpgid(0, 0);
    if (request.fileSizeLimit >= 0) {
      const rlimit limit{static_cast<rlim_t>(request.fileSizeLimit),
                         static_cast<rlim_t>(request.fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
      // `ulimit -f` leaves SIGXFSZ at its default, which ends a process that writes past it.
      signal(SIGXFSZ, SIG_DFL);
    }
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  setpgid(child, child);
  close(out[1]);
  close(err[1]);
  BoundedResult result;
  // One fixed deadline on the steady clock: output that keeps trickling in does not extend it, and
  // a change of the system time does not move it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(request.seconds);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.run.out, &result.run.err};
  for (int open = 2; open > 0;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      kill(-child, SIGKILL);
      break;
    }
    // An interrupted or expired poll goes back to the top, where the time left is worked out
    // afresh.
    if (poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[i].fd);
        // poll skips a negative descriptor, and the loop after this one closes only those still
        // open.
        fds[i].fd = -1;
        --open;
      } else {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  for (const pollfd& fd : fds)
    if (fd.fd >= 0) close(fd.fd);
  int status = 0;
  waitpid(child, &status, 0);
  // A tool killed at the deadline by SIGKILL, signal 9, gives 128 + 9 = 137.
  result.run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace tool_test
