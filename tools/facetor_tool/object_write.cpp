#include "tools/facetor_tool/object_write.h"

#include <cstring>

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

}  // namespace tool
