// The files the import library opens, all through one bounded reader: regular files only, and
// those the mesh refers to (materials, buffers, textures) within the size an object file may
// hold, so that a FIFO, a device or a huge side file ends in a line instead of a hang.
#pragma once

#include <sys/types.h>

#include <assimp/IOSystem.hpp>
#include <string>
#include <vector>

namespace tool {

class ImportFiles final : public Assimp::IOSystem {
 public:
  // The reader for an import of the file at the path, which alone may be of any size.
  explicit ImportFiles(const std::string& path);

  bool Exists(const char* path) const override;
  char getOsSeparator() const override { return '/'; }
  Assimp::IOStream* Open(const char* path, const char* mode) override;
  void Close(Assimp::IOStream* file) override;

  // Why each file the import asked for was not given to it, as a phrase with the imported file
  // as its subject: "refers to a.bin, which was not read: it is a FIFO, ...".
  const std::vector<std::string>& refused() const { return refused_; }

 private:
  // Notes a refusal once.
  void Refuse(const std::string& why);

  dev_t device_ = 0;  // the imported file itself
  ino_t inode_ = 0;
  std::vector<std::string> refused_;
};

}  // namespace tool
