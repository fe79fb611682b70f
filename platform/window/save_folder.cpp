#include "platform/window/save_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/capture/png_recorder.h"
#include "platform/printable.h"

namespace platform {

namespace {

// Beyond this many files of one kind in a folder the user is told to tidy up.
constexpr int LastNumber = 99999;

// The environment's value of name, or nothing.
std::string Get(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The user's home folder: $HOME, else the password database's.
std::string Home() {
  if (std::string home = Get("HOME"); home.starts_with('/')) return home;
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// The current folder as a whole path; "." when it cannot be named (it may have been removed).
std::string CurrentFolder() {
  std::string path(4096, '\0');
  if (getcwd(path.data(), path.size()) == nullptr) return ".";
  path.resize(std::strlen(path.c_str()));
  return path;
}

// The pictures folder of user-dirs.dirs (in $XDG_CONFIG_HOME, else ~/.config), written there as
// XDG_PICTURES_DIR="$HOME/..." or with a whole path; empty when it names none.
std::string PicturesFolder(const std::string& home) {
  std::string config = Get("XDG_CONFIG_HOME");
  if (!config.starts_with('/')) config = home.empty() ? "" : home + "/.config";
  if (config.empty()) return {};
  std::ifstream dirs(config + "/user-dirs.dirs");
  constexpr std::string_view Key = "XDG_PICTURES_DIR=\"";
  std::string line;
  while (std::getline(dirs, line)) {
    if (!line.starts_with(Key) || !line.ends_with('"')) continue;
    std::string value = line.substr(Key.size(), line.size() - Key.size() - 1);
    if (value.starts_with("$HOME/") && !home.empty()) value = home + value.substr(5);
    // A folder set to the home folder itself is one the user turned off.
    return value.starts_with('/') && value != home && value != home + "/" ? value : "";
  }
  return {};
}

// Whether a folder is there.
bool IsFolder(const std::string& path) {
  struct stat status;
  return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

std::vector<std::string> SaveFolders() {
  const std::string home = Home();
  std::string temporary = Get("TMPDIR");
  if (!temporary.starts_with('/')) temporary = "/tmp";
  std::vector<std::string> folders;
  for (std::string folder : {CurrentFolder(), PicturesFolder(home), home, temporary}) {
    while (folder.size() > 1 && folder.ends_with('/')) folder.pop_back();
    if (IsFolder(folder) && std::find(folders.begin(), folders.end(), folder) == folders.end())
      folders.push_back(folder);
  }
  return folders;
}

NewFile::~NewFile() {
  if (fd_ >= 0) close(fd_);
}

int NewFile::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

std::variant<NewFile, std::string> CreateNumbered(const std::string& folder,
                                                  std::string_view program,
                                                  std::string_view ending) {
  const std::string start = folder == "/" ? folder : folder + "/";
  const FrameNamePattern pattern{start + std::string(program) + "-", std::string(ending), true, 4};
  for (int number = 1; number <= LastNumber; ++number) {
    std::string path = FrameName(pattern, number);
    // Made only if nothing of that name is there, so that no file is ever written over; a FIFO
    // or a link planted at the name is passed by like any other file.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return NewFile(std::move(path), fd);
    if (errno != EEXIST) return std::string(std::strerror(errno));
  }
  return FrameName(pattern, LastNumber) + " is taken";
}

Placed SaveInFirstFolder(std::string_view program, std::string_view ending,
                         const std::function<std::string(NewFile&)>& write) {
  Placed placed;
  auto refused = [&](const std::string& folder, const std::string& cause) {
    if (!placed.refusals.empty()) placed.refusals += "; ";
    placed.refusals += Printable(folder) + ": " + cause;
  };
  const std::vector<std::string> folders = SaveFolders();
  if (folders.empty()) placed.refusals = "no folder to save in";
  for (const std::string& folder : folders) {
    auto file = CreateNumbered(folder, program, ending);
    if (auto* cause = std::get_if<std::string>(&file)) {
      refused(folder, *cause);
      continue;
    }
    NewFile& made = std::get<NewFile>(file);
    if (std::string cause = write(made); !cause.empty()) {
      unlink(made.Path().c_str());
      refused(folder, cause);
      continue;
    }
    placed.path = made.Path();
    return placed;
  }
  return placed;
}

}  // namespace platform
