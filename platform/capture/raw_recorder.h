// The raw capture: every frame as 768 bytes of 6-bit palette, then the 64,000 pixel bytes.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "platform/recorder.h"

namespace platform {

// Creates (or empties) the file as CaptureFile::Create does; gives the cause when it cannot.
std::variant<std::unique_ptr<Recorder>, std::string> OpenRawRecorder(const std::string& path);

}  // namespace platform
