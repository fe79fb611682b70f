#include "tools/facetor_tool/temp_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "tools/facetor_tool/signal_cleanup.h"

namespace tool {

namespace fs = std::filesystem;

namespace {

// Writes all the bytes to the descriptor, through interruptions; false with the reason if not.
bool WriteAll(int fd, const std::string& bytes, std::string& error) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? std::strerror(errno) : "nothing could be written";
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

TempFile::TempFile(const std::string& folder, const std::string& prefix,
                   const std::string& suffix) {
  std::error_code error;
  fs::path base = folder;
  if (base.empty()) base = fs::temp_directory_path(error);
  if (error || base.empty()) base = "/tmp";
  std::string name = (base / (prefix + "XXXXXX" + suffix)).string();
  std::vector<char> pattern(name.begin(), name.end());
  pattern.push_back('\0');
  // Must come before the file is made: the signals stay blocked until the constructor ends, when
  // the path has been noted.
  const SignalsHeld held;
  // mkstemps opens with O_CREAT | O_EXCL: it never follows a link standing at the name.
  fd_ = mkstemps(pattern.data(), static_cast<int>(suffix.size()));
  if (fd_ >= 0) {
    fcntl(fd_, F_SETFD, FD_CLOEXEC);
    path_ = pattern.data();
    slot_ = RemoveOnSignal(path_);
  }
}

TempFile::~TempFile() {
  if (fd_ >= 0) close(fd_);
  if (!path_.empty()) unlink(path_.c_str());
  KeepOnSignal(slot_);
}

bool TempFile::Write(const std::string& bytes, std::string& error) {
  if (fd_ < 0 || ftruncate(fd_, 0) != 0 || lseek(fd_, 0, SEEK_SET) != 0) {
    error = fd_ < 0 ? "no temporary file" : std::strerror(errno);
    return false;
  }
  return WriteAll(fd_, bytes, error);
}

bool TempFile::Finish(unsigned mode, std::string& error) {
  if (fchmod(fd_, mode) != 0 || fsync(fd_) != 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

bool TempFile::RenameTo(const std::string& target, std::string& error) {
  if (rename(path_.c_str(), target.c_str()) != 0) {
    error = std::strerror(errno);
    return false;
  }
  // The empty path keeps the destructor from unlinking the old name, which is no longer this
  // object's file.
  path_.clear();
  KeepOnSignal(slot_);
  slot_ = -1;
  return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error) {
  const fs::path target(path);
  // In the target's own folder, so that the rename stays on one filesystem.
  // The name is appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict, GCC bug
  // 105329) about a literal put in front of a temporary string, as "." + name does.
  const std::string prefix = std::string(".").append(target.filename().string()).append(".");
  TempFile temp(target.parent_path().string().empty() ? "." : target.parent_path().string(), prefix,
                ".tmp");
  if (!temp.ok()) {
    error = std::strerror(errno);
    return false;
  }
  const mode_t mask = umask(0);
  umask(mask);
  unsigned mode = 0666 & ~mask;
  struct stat status {};
  if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) mode = status.st_mode & 07777;
  return temp.Write(bytes, error) && temp.Finish(mode, error) && temp.RenameTo(path, error);
}

bool WriteStandardOutput(const std::string& bytes, std::string& error) {
  // Straight to the descriptor: bytes that could not be written stay in no buffer to fail again.
  std::fflush(stdout);
  return WriteAll(STDOUT_FILENO, bytes, error);
}

}  // namespace tool
