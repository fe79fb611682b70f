// The raw capture: every frame as 768 bytes of 6-bit palette, then the 64,000 pixel bytes.
#pragma once

#include <memory>
#include <string>

#include "platform/recorder.h"

namespace platform {

// Creates (or empties) the file; gives null when it cannot be written.
std::unique_ptr<Recorder> OpenRawRecorder(const std::string& path);

}  // namespace platform
