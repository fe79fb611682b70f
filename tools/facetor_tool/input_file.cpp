/*
 * Turns a path into a checked read-only descriptor, a reason for refusal, or the place an output
 * should land. The input checks all go through OpenRegularFile, which hands its descriptor to the
 * caller; InputProblem and ReadInputFile wrap it in a Descriptor at once, so each return closes
 * it. The output checks open nothing and compare device and inode numbers, so different spellings
 * of one file still match. Failures come back as text for the caller to print.
 */
#include "tools/facetor_tool/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace tool {

namespace {

// A file descriptor closed when this goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  // Two copies would close the same number twice, the second time perhaps hitting a file opened
  // since.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// What kind of file the mode is, for a message.
std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

}  // namespace

int OpenRegularFile(const std::string& path, std::uintmax_t bound, std::string& error) {
  // O_NONBLOCK: a FIFO without a writer opens at once instead of waiting for one.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return -1;
  }
  struct stat status {};
  // Asks the open descriptor rather than the path, so the checks hold for the very file that is
  // read even if the name is replaced meanwhile.
  if (fstat(fd, &status) != 0) {
    // The message is taken before close, which may change errno.
    error = std::strerror(errno);
    close(fd);
    return -1;
  }
  if (!S_ISREG(status.st_mode)) {
    error = "it is " + KindOf(status.st_mode) + ", and only a regular file is read";
    close(fd);
    return -1;
  }
  // A file of exactly the bound passes.
  if (static_cast<std::uintmax_t>(status.st_size) > bound) {
    // The shift turns bytes into whole MiB: 67108864 >> 20 gives 64, and a bound between two MiB
    // is rounded down.
    error = "it holds " + std::to_string(status.st_size) + " bytes, more than the " +
            std::to_string(bound >> 20) + " MiB an object file may hold";
    close(fd);
    return -1;
  }
  return fd;
}

std::optional<std::string> InputProblem(const std::string& path, std::uintmax_t bound) {
  std::string error;
  const Descriptor fd(OpenRegularFile(path, bound, error));
  if (fd.get() < 0) return error;
  return std::nullopt;
}

std::optional<std::string> ObjectFileProblem(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) return std::nullopt;
  return InputProblem(path, MaxObjectFileBytes);
}

std::optional<std::string> ReadInputFile(const std::string& path, std::uintmax_t bound,
                                         std::string& error) {
  const Descriptor fd(OpenRegularFile(path, bound, error));
  if (fd.get() < 0) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd.get(), buffer, sizeof buffer);
    // A signal that interrupts the read before any byte arrives is no failure, so the read is
    // repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    // A file that grows while it is read stops at the bound all the same.
    if (bytes.size() > bound) {
      error = "it grows beyond the " + std::to_string(bound >> 20) + " MiB an object file may hold";
      return std::nullopt;
    }
  }
  return bytes;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {
  }, second{};
  // Inode numbers are unique only within one device, so both must match; a path that cannot be
  // examined matches nothing.
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

OutputPlace PlaceOfOutput(const std::string& in, const std::string& out) {
  if (SameFile(in, out))
    return {out, "it is the input file itself; write the result to another name"};
  struct stat status {};
  // stat follows links, so a link whose target is missing counts as not existing and the loop
  // below still finds the name to create.
  const bool exists = stat(out.c_str(), &status) == 0;
  if (exists && !S_ISREG(status.st_mode))
    return {out, "it is " + KindOf(status.st_mode) + ", and only a regular file is replaced"};
  // Each link's target, read relative to the folder of the link, up to the system's own bound.
  std::string at = out;
  for (int hops = 0;; ++hops) {
    struct stat link {};
    if (lstat(at.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) break;
    // Forty links are followed; a name that is still a link after that is refused, which also ends
    // a loop of links.
    if (hops == 40) return {out, std::strerror(ELOOP)};
    std::string target(PATH_MAX, '\0');
    const ssize_t n = readlink(at.c_str(), target.data(), target.size());
    // readlink cuts a long target without an error, so a completely filled buffer is refused as
    // possibly incomplete.
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size())
      return {out, n < 0 ? std::strerror(errno) : "it is a link that names no file"};
    target.resize(static_cast<std::size_t>(n));
    const std::size_t slash = at.find_last_of('/');
    // With at "a/b/link", the target "../c" gives "a/b/../c", while "/c" replaces the whole path.
    // The target is not empty here, so front is valid.
    at = target.front() == '/' || slash == std::string::npos ? target
                                                             : at.substr(0, slash + 1) + target;
  }
  // A link the system resolves otherwise, as /proc's do, is not followed by name.
  if (exists && !SameFile(at, out))
    return {out, "it is a link to a file that has no name to replace"};
  return {at, std::nullopt};
}

bool IsStandardOutput(const std::string& path) {
  struct stat named {
  }, output{};
  return stat(path.c_str(), &named) == 0 && fstat(STDOUT_FILENO, &output) == 0 &&
         named.st_dev == output.st_dev && named.st_ino == output.st_ino;
}

std::optional<std::string> StandardOutputProblem(const std::string& in) {
  struct stat input {
  }, output{};
  // If either file cannot be examined, no problem is reported here.
  if (stat(in.c_str(), &input) == 0 && fstat(STDOUT_FILENO, &output) == 0 &&
      input.st_dev == output.st_dev && input.st_ino == output.st_ino)
    return "standard output is the input file itself";
  return std::nullopt;
}

}  // namespace tool
