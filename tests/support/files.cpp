/*
 * Writes and reads whole files through binary streams, so CR LF line ends and zero bytes pass
 * unchanged.
 */
#include "tests/support/files.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/run.h"

std::string WriteTempFile(const std::string& bytes, const std::string& name) {
  return WriteFileIn(TempDirectory(), name, bytes);
}

std::string WriteFileIn(const std::string& directory, const std::string& name,
                        const std::string& bytes) {
  std::string path = directory + "/" + name;
  std::ofstream file(path, std::ios::binary);
  file << bytes;
  // Catches a failed open too, since writing to an unopened stream fails.
  if (!file) throw std::runtime_error("cannot write " + path);
  return path;
}

// A file that cannot be opened gives an empty string, not an exception.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}
