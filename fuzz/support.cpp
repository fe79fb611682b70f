/*
 * Captures standard output in an anonymous memory file, keeps object files in memory behind a
 * /proc path, and checks stop lines. Failed memory-file, read and write calls end in Finding,
 * which aborts. CaptureConsole must run before TakeConsole, which measures, reads and truncates
 * whatever descriptor 1 refers to.
 */
#include "fuzz/support.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "runtime/stop.h"

namespace {

// Creates an anonymous in-memory file or aborts.
int MemoryFd(const char* name) {
  const int fd = memfd_create(name, 0);
  if (fd < 0) Finding("memfd_create failed");
  return fd;
}

}  // namespace

void CaptureConsole() {
  // Text still buffered goes to the old output, not into the capture.
  std::fflush(stdout);
  const int fd = MemoryFd("console");
  if (dup2(fd, STDOUT_FILENO) < 0) Finding("dup2 failed");
  close(fd);
}

std::string TakeConsole() {
  std::fflush(stdout);
  struct stat status {};
  if (fstat(STDOUT_FILENO, &status) != 0) Finding("fstat of the console failed");
  std::string text(static_cast<std::size_t>(status.st_size), '\0');
  if (!text.empty() && pread(STDOUT_FILENO, text.data(), text.size(), 0) != status.st_size)
    Finding("reading the console failed");
  // Truncating leaves the file offset where it was; without the seek, the next write would start
  // with a gap of zero bytes.
  if (ftruncate(STDOUT_FILENO, 0) != 0 || lseek(STDOUT_FILENO, 0, SEEK_SET) != 0)
    Finding("emptying the console failed");
  return text;
}

MemoryFile::MemoryFile() : fd_(MemoryFd("object.xyz")) {
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::~MemoryFile() {
  close(fd_);
}

void MemoryFile::Write(const std::uint8_t* data, std::size_t size) {
  if (ftruncate(fd_, 0) != 0) Finding("ftruncate failed");
  std::size_t done = 0;
  while (done < size) {
    // pwrite may store fewer bytes than asked, so the loop resumes at done.
    const ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) Finding("pwrite failed");
    done += static_cast<std::size_t>(n);
  }
}

void Finding(const std::string& what) {
  std::fprintf(stderr, "FINDING: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

bool WellFormedStop(const ProgramStop& stop) {
  if (stop.code == 0) return stop.line.empty();
  const std::string prefix = "Runtime error " + std::to_string(stop.code) + " at ";
  // The + 1 demands at least one character between the prefix and the final period.
  return stop.line.size() > prefix.size() + 1 && stop.line.starts_with(prefix) &&
         stop.line.ends_with(".");
}
