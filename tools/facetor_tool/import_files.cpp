#include "tools/facetor_tool/import_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <assimp/IOStream.hpp>

#include "tools/facetor_tool/cli.h"
#include "tools/facetor_tool/input_file.h"

namespace tool {

namespace {

// A regular file read at the size it had when opened, whatever happens to it later.
class BoundedStream final : public Assimp::IOStream {
 public:
  BoundedStream(int fd, std::size_t size) : fd_(fd), size_(size) {}
  ~BoundedStream() override { close(fd_); }
  BoundedStream(const BoundedStream&) = delete;
  BoundedStream& operator=(const BoundedStream&) = delete;

  std::size_t Read(void* buffer, std::size_t size, std::size_t count) override {
    if (size == 0 || count == 0) return 0;
    const std::size_t wanted = std::min(count, (size_ - at_) / size) * size;
    std::size_t done = 0;
    while (done < wanted) {
      const ssize_t n = pread(fd_, static_cast<char*>(buffer) + done, wanted - done,
                              static_cast<off_t>(at_ + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    at_ += done;
    return done / size;
  }
  std::size_t Write(const void*, std::size_t, std::size_t) override { return 0; }
  aiReturn Seek(std::size_t offset, aiOrigin origin) override {
    // From the current place or the end the offset may be negative, wrapped into an unsigned
    // number: the unsigned sum is the place all the same, and a place before 0 wraps beyond
    // the end.
    std::size_t target = offset;
    if (origin == aiOrigin_CUR) target = at_ + offset;
    if (origin == aiOrigin_END) target = size_ + offset;
    if (target > size_) return aiReturn_FAILURE;
    at_ = target;
    return aiReturn_SUCCESS;
  }
  std::size_t Tell() const override { return at_; }
  std::size_t FileSize() const override { return size_; }
  void Flush() override {}

 private:
  int fd_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace

ImportFiles::ImportFiles(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) == 0) {
    device_ = status.st_dev;
    inode_ = status.st_ino;
  }
}

bool ImportFiles::Exists(const char* path) const {
  // Whatever stands at the name exists; Open says why it is not read.
  struct stat status {};
  return path != nullptr && stat(path, &status) == 0;
}

Assimp::IOStream* ImportFiles::Open(const char* path, const char* mode) {
  if (path == nullptr) return nullptr;
  const std::string name = path;
  if (mode == nullptr || std::strpbrk(mode, "wa+") != nullptr) {
    Refuse("asks to write " + Printable(name));
    return nullptr;
  }
  // A file that is not there is the import library's to miss; anything else is refused.
  struct stat status {};
  if (stat(path, &status) != 0) return nullptr;
  std::string error;
  int fd = OpenRegularFile(name, UINTMAX_MAX, error);
  if (fd >= 0 && fstat(fd, &status) != 0) {
    error = std::strerror(errno);
    close(fd);
    fd = -1;
  }
  if (fd < 0) {
    Refuse("refers to " + Printable(name) + ", which was not read: " + error);
    return nullptr;
  }
  const bool itself = status.st_dev == device_ && status.st_ino == inode_;
  if (!itself && static_cast<std::uintmax_t>(status.st_size) > MaxObjectFileBytes) {
    Refuse("refers to " + Printable(name) + ", which was not read: it holds " +
           std::to_string(status.st_size) + " bytes, more than the " +
           std::to_string(MaxObjectFileBytes >> 20) + " MiB a referenced file may hold");
    close(fd);
    return nullptr;
  }
  return new BoundedStream(fd, static_cast<std::size_t>(status.st_size));
}

void ImportFiles::Close(Assimp::IOStream* file) {
  delete file;
}

void ImportFiles::Refuse(const std::string& why) {
  // The library may ask for one file several times.
  if (std::find(refused_.begin(), refused_.end(), why) == refused_.end()) refused_.push_back(why);
}

}  // namespace tool
