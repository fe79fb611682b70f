// The backends behind the platform: which screens and capture formats this build has.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "platform/options.h"
#include "platform/recorder.h"
#include "platform/screen.h"

namespace platform {

// Tells at start-up why a requested screen cannot be had at all (empty when it may open).
std::string CheckScreen(Display display);

// Opens the requested screen, or the best one there is; gives the reason when it cannot. A window
// is titled title; what its keys save is named after program.
std::variant<std::unique_ptr<Screen>, std::string> OpenBackend(const Options& options,
                                                               std::string_view program,
                                                               std::string_view title,
                                                               bool watchInput);

// Opens the capture file the path names by its ending; gives the reason when it cannot.
std::variant<std::unique_ptr<Recorder>, std::string> OpenRecorder(const std::string& path);

}  // namespace platform
