#include "tools/facetor_tool/object_write.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace tool {

std::string SafeTitle(const std::string& text, std::size_t longest) {
  std::string title;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Control bytes (CR, LF, Ctrl-Z among them) and bytes beyond ASCII become one blank.
    const char kept = byte >= 0x20 && byte < 0x7F ? c : ' ';
    if (kept == ' ' && (title.empty() || title.back() == ' ')) continue;
    title.push_back(kept);
  }
  // Neither header may stand in the title, not even as part of it.
  for (const char* header : {"POINTS:", "FACES:"}) {
    for (std::size_t at; (at = title.find(header)) != std::string::npos;)
      title.erase(at + std::strlen(header) - 1, 1);  // the colon goes, the word stays readable
  }
  if (title.size() > longest) title.resize(longest);
  while (!title.empty() && title.back() == ' ') title.pop_back();
  if (title.empty()) title = "object";
  return title;
}

std::string ObjectFileText(const std::string& title, const IntMesh& mesh) {
  std::string text = SafeTitle(title) + "\r\nPOINTS:\r\n";
  for (const auto& p : mesh.points)
    text += std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + "\r\n";
  text += "\r\nFACES:\r\n";
  for (const Triangle& f : mesh.faces) {
    text += std::to_string(f[0] + 1) + " " + std::to_string(f[1] + 1) + " " +
            std::to_string(f[2] + 1) + "\r\n";
  }
  text += "\r\n";
  return text;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  const fs::path temp =
      target.parent_path() / ("." + target.filename().string() + ".tmp" + std::to_string(getpid()));
  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (file == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  std::error_code code;
  if (written && closed) fs::rename(temp, target, code);
  if (!written || !closed || code) {
    error = code ? code.message() : "cannot write it";
    fs::remove(temp, code);
    return false;
  }
  return true;
}

}  // namespace tool
