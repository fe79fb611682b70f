// Redoing one frame with the engine's own steps, to name the face or point that stops it.
#pragma once

#include <array>
#include <string>

#include "tools/facetor_tool/engine_facts.h"
#include "tools/facetor_tool/object_scan.h"

namespace tool {

// What a frame stops at: the line of the face or point, and a sentence naming it.
struct Cause {
  int line = 0;
  std::string text;  // empty when this approximate pass finds nothing
};

// The angles an object shows in frame n (from 1) of a spin, stepped by the engine itself.
std::array<int, 3> AnglesAt(const std::array<int, 3>& spin, long frame);

// The first point or face whose value leaves its range in the frame with these angles.
Cause LikelyCause(const LoadOutcome& file, const Showing& showing,
                  const std::array<int, 3>& angles);

}  // namespace tool
