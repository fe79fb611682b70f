// The headless screen: shows nothing, waits for nothing; a key is pending when stdin has input.
#pragma once

#include <memory>

#include "platform/screen.h"

namespace platform {

// With watchInput false no key is ever pending (the frame count decides alone).
std::unique_ptr<Screen> OpenHeadlessScreen(bool watchInput);

}  // namespace platform
