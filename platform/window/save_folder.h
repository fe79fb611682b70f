// Where the window's keys put what they make (F12's screenshots, F9's recordings): the current
// folder when it takes a new file, else the user's own folders, else the temporary one.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

// The folders to try, best first, each once: the current folder, the user's pictures folder (as
// XDG's user-dirs.dirs names it), the home folder and the temporary folder ($TMPDIR, else /tmp).
// Each is a whole path (the current folder "." when it has none, as when it was removed); those
// that do not exist are left out.
std::vector<std::string> SaveFolders();

// A file just made, open for writing; closed when the record goes.
class NewFile {
 public:
  NewFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  NewFile(NewFile&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) {
    other.fd_ = -1;
  }
  NewFile& operator=(NewFile&&) = delete;
  ~NewFile();

  // Its whole path.
  const std::string& Path() const { return path_; }
  // Hands the descriptor over: closing it is then the caller's.
  int Release();

 private:
  std::string path_;
  int fd_;
};

// Makes the first free file folder/program-0001.ending, -0002, ... (never over one that exists),
// or gives why none can be made there.
std::variant<NewFile, std::string> CreateNumbered(const std::string& folder,
                                                  std::string_view program,
                                                  std::string_view ending);

// Where SaveInFirstFolder put a file: its whole path, and why the folders before took none
// ("/usr/share/facetor: Permission denied", joined by "; "); with no path, why none did.
struct Placed {
  std::string path;
  std::string refusals;
};

// Makes the next numbered file in each of SaveFolders in turn, until one is made and write
// fills it (write gives the cause when it cannot, and the file is then removed again).
Placed SaveInFirstFolder(std::string_view program, std::string_view ending,
                         const std::function<std::string(NewFile&)>& write);

}  // namespace platform
