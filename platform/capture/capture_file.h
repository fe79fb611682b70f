// CaptureFile: the file a capture writes, every write checked and a failure told by its cause.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <variant>

namespace platform {

// How long a capture onto a FIFO waits at its start for a program to read it.
inline constexpr std::chrono::seconds ReaderWait{5};

class CaptureFile {
 public:
  // What may stand at the capture's name: anything bytes can stream into (a regular file, a FIFO
  // or pipe another program reads, a device), or a regular file alone.
  enum class Kind { Stream, Regular };

  // Opens the file at path for writing, made when missing, without emptying it; gives the cause
  // when it cannot. A regular file is locked against other programs for as long as it is open:
  // one that another program holds is refused. A FIFO waits up to ReaderWait for its reader.
  static std::variant<CaptureFile, std::string> Open(const std::string& path, Kind kind);
  // Opens the file as Open does, and empties it.
  static std::variant<CaptureFile, std::string> Create(const std::string& path, Kind kind);

  CaptureFile(CaptureFile&& other) noexcept : fd_(other.fd_), made_(other.made_) { other.fd_ = -1; }
  CaptureFile& operator=(CaptureFile&& other) noexcept;
  ~CaptureFile();

  // Whether Open made the file, rather than finding one there.
  bool Made() const { return made_; }
  // Whether the file can be written at an offset: not a FIFO or a pipe.
  bool Seekable() const;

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
  CaptureFile(int fd, bool made) : fd_(fd), made_(made) {}
  int fd_ = -1;
  bool made_ = false;
};

}  // namespace platform
