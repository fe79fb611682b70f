#include "platform/capture/capture_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>

#include "platform/ending.h"

namespace platform {

namespace {

// How often a capture onto a FIFO tries again for a reader.
constexpr auto ReaderRetry = std::chrono::milliseconds(20);

// The cause of the failed call just made.
std::string LastCause() {
  return std::strerror(errno);
}

// The cause that refuses a file of this type where a regular file alone may stand.
std::string NotRegular(mode_t mode) {
  if (S_ISFIFO(mode)) return "not a regular file (a FIFO)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "not a regular file (a device)";
  if (S_ISSOCK(mode)) return "not a regular file (a socket)";
  return "not a regular file";
}

// Writes all bytes, at offset or (offset < 0) at the end; gives the cause of a failure.
std::string WriteAll(int fd, const void* data, std::size_t size, off_t offset) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t written = offset < 0 ? write(fd, bytes, size) : pwrite(fd, bytes, size, offset);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return LastCause();
    if (written == 0) return "no byte could be written";
    bytes += written;
    size -= static_cast<std::size_t>(written);
    if (offset >= 0) offset += written;
  }
  return {};
}

// Opens path for writing without waiting: a FIFO that no program reads refuses at once (ENXIO),
// so it is tried again until a reader comes, ReaderWait at most; then noReader is set. Sets made
// when the file is new.
int OpenWithoutWaiting(const std::string& path, bool& made, bool& noReader) {
  constexpr int Flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const auto end = std::chrono::steady_clock::now() + ReaderWait;
  for (;;) {
    int fd = open(path.c_str(), Flags | O_CREAT | O_EXCL, 0666);
    made = fd >= 0;
    // Not new: it may still be a link to a file yet to be made.
    if (fd < 0 && errno == EEXIST) fd = open(path.c_str(), Flags | O_CREAT, 0666);
    if (fd >= 0 || errno != ENXIO) return fd;
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISFIFO(status.st_mode)) {
      errno = ENXIO;
      return -1;
    }
    // A signal that ends the run ends the wait too.
    if (std::chrono::steady_clock::now() >= end || EndingSignal() != 0) {
      noReader = true;
      return -1;
    }
    std::this_thread::sleep_for(ReaderRetry);
  }
}

}  // namespace

std::variant<CaptureFile, std::string> CaptureFile::Open(const std::string& path, Kind kind) {
  struct stat status {};
  if (kind == Kind::Regular && stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
    return NotRegular(status.st_mode);
  bool made = false, noReader = false;
  const int fd = OpenWithoutWaiting(path, made, noReader);
  if (noReader)
    return "no program opened the FIFO for reading within " + std::to_string(ReaderWait.count()) +
           " seconds";
  if (fd < 0) return LastCause();
  CaptureFile file(fd, made);
  if (fstat(fd, &status) != 0) return LastCause();
  if (S_ISREG(status.st_mode)) {
    // Two programs writing one file would leave it a mix of both.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
      return std::string("another program is writing it");
  } else if (kind == Kind::Regular) {
    return NotRegular(status.st_mode);
  }
  // From now on a write waits for a slow reader, as a capture into a pipe always has.
  if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) return LastCause();
  return file;
}

std::variant<CaptureFile, std::string> CaptureFile::Create(const std::string& path, Kind kind) {
  auto file = Open(path, kind);
  if (auto* opened = std::get_if<CaptureFile>(&file)) opened->CutTo(0);
  return file;
}

CaptureFile& CaptureFile::operator=(CaptureFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    made_ = other.made_;
    other.fd_ = -1;
  }
  return *this;
}

CaptureFile::~CaptureFile() {
  Close();
}

bool CaptureFile::Seekable() const {
  return lseek(fd_, 0, SEEK_CUR) >= 0;
}

std::string CaptureFile::Append(const void* data, std::size_t size) {
  return WriteAll(fd_, data, size, -1);
}

std::string CaptureFile::WriteAt(const void* data, std::size_t size, off_t offset) {
  return WriteAll(fd_, data, size, offset);
}

void CaptureFile::CutTo(off_t size) {
  if (ftruncate(fd_, size) == 0) lseek(fd_, size, SEEK_SET);
}

std::string CaptureFile::Close() {
  if (fd_ < 0) return {};
  const int fd = fd_;
  fd_ = -1;
  // Even when close fails the descriptor is gone; it must not be closed again.
  if (close(fd) != 0 && errno != EINTR) return LastCause();
  return {};
}

}  // namespace platform
