// CaptureFile: the file a capture writes, every write checked and a failure told by its cause.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <variant>

namespace platform {

class CaptureFile {
 public:
  // Creates (or empties) the file at path; gives the cause when it cannot.
  static std::variant<CaptureFile, std::string> Create(const std::string& path);

  CaptureFile(CaptureFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  CaptureFile& operator=(CaptureFile&& other) noexcept;
  ~CaptureFile();

  // Appends size bytes; gives the cause when not all of them got into the file, empty when they
  // did. With SIGPIPE ignored, as the platform has it during a capture, a reader that has gone
  // away is such a cause ("Broken pipe"), not the end of the program.
  std::string Append(const void* data, std::size_t size);
  // Writes size bytes at offset, as Append, without moving the end Append writes at.
  std::string WriteAt(const void* data, std::size_t size, off_t offset);
  // Cuts the file back to size bytes; a pipe or a device cannot be cut and stays as it is.
  void CutTo(off_t size);
  // Closes the file; gives the cause when the system tells that written data did not get there.
  std::string Close();

 private:
  explicit CaptureFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace platform
