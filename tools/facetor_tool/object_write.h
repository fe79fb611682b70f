// Writing an object file the programs' loader reads without a message.
#pragma once

#include <cstddef>
#include <string>

#include "tools/facetor_tool/fit.h"

namespace tool {

// A title that cannot break the file: printable ASCII only, no header text, not empty, and at
// most longest characters.
std::string SafeTitle(const std::string& text, std::size_t longest = 160);

// The whole file: the title line, "POINTS:", the points, an empty line, "FACES:", the faces
// and an empty line, every line ended with CR LF.
std::string ObjectFileText(const std::string& title, const IntMesh& mesh);

}  // namespace tool
