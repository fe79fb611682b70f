// Reading an object file as a mesh to convert: CR or LF line ends, the loader's own reading
// steps and number rules.
#pragma once

#include <optional>
#include <string>

#include "tools/facetor_tool/import.h"

namespace tool {

// True when the file is meant as an object file: named ".xyz", or holding a "POINTS:" line.
bool IsObjectFile(const std::string& path);

// True when one of the file's first lines, ended by CR or LF, is exactly "POINTS:".
bool HasPointsLine(const std::string& path);

// Reads the object file into the engine's frame, turned by the up axis when one is asked for
// (an object file is in the engine's frame already); nothing and the reason when it cannot.
std::optional<Imported> ImportObjectFile(const std::string& path, std::optional<UpAxis> up,
                                         std::string& error);

}  // namespace tool
