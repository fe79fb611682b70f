#include "platform/capture/capture_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

// The cause of the failed call just made.
std::string LastCause() {
  return std::strerror(errno);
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

}  // namespace

std::variant<CaptureFile, std::string> CaptureFile::Create(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return LastCause();
  return CaptureFile(fd);
}

CaptureFile& CaptureFile::operator=(CaptureFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

CaptureFile::~CaptureFile() {
  Close();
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
