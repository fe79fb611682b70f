// A private temporary file, made with mkstemp so that no other user can put a link at its name,
// and removed when it goes.
#pragma once

#include <string>

namespace tool {

class TempFile {
 public:
  // Makes an empty file named PREFIXxxxxxxSUFFIX in the folder (the system's temporary folder
  // when it is empty); ok() tells whether that worked.
  TempFile(const std::string& folder, const std::string& prefix, const std::string& suffix);
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  // Replaces the whole content; false with the reason when it cannot.
  bool Write(const std::string& bytes, std::string& error);
  // Flushes the content to the disk and gives the file this mode; false with the reason.
  bool Finish(unsigned mode, std::string& error);
  // Leaves the file in place under another name (a rename); false with the reason.
  bool RenameTo(const std::string& target, std::string& error);

 private:
  std::string path_;
  int fd_ = -1;
  int slot_ = -1;  // in the table of what a signal removes
};

// Writes the bytes to the path through a private temporary file in the same folder, renamed
// over it when complete, so that the path holds the old content or the new, never a part.
// An existing file keeps its permissions. False with the reason when it cannot.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error);

// Writes the bytes to standard output, whatever it is (a pipe, a terminal, a file); false with
// the reason when it cannot.
bool WriteStandardOutput(const std::string& bytes, std::string& error);

}  // namespace tool
