// The engine's levels for the tests and the fuzz targets: the levels this build and processor
// have, those with a way of their own for a stage, and a scope that runs the engine at a level
// and puts back the one it found.
#pragma once

#include <cstdlib>
#include <vector>

#include "fast/kernels.h"

// The stages a level may have a way of its own for.
enum class Stage { Transform, Classify, Sort, FlatFill, GouraudFill };

// Runs the engine at the level for as long as it lives; the level it found comes back after.
class AtLevel {
 public:
  explicit AtLevel(fast::EngineLevel level) : before_(fast::engineLevel) {
    // Only levels this processor has are asked for; any other would run instructions it lacks.
    if (!fast::SetEngineLevel(level)) std::abort();
  }
  ~AtLevel() { fast::SetEngineLevel(before_); }
  AtLevel(const AtLevel&) = delete;
  AtLevel& operator=(const AtLevel&) = delete;

 private:
  fast::EngineLevel before_;
};

// The levels this build and processor have, plain first.
inline std::vector<fast::EngineLevel> LevelsHere() {
  std::vector<fast::EngineLevel> levels;
  for (int k = 0; k < fast::LevelCount; ++k)
    if (fast::HasLevel(static_cast<fast::EngineLevel>(k)))
      levels.push_back(static_cast<fast::EngineLevel>(k));
  return levels;
}

// Whether the level's kernels for the stage differ from those of the level below it.
inline bool OwnWay(fast::EngineLevel level, Stage stage) {
  const int k = static_cast<int>(level);
  if (k == 0) return false;
  const fast::Kernels& own = fast::levelKernels[k];
  const fast::Kernels& below = fast::levelKernels[k - 1];
  switch (stage) {
    case Stage::Transform:
      return own.transformObject != below.transformObject ||
             own.projectObject != below.projectObject || own.rotateBatches != below.rotateBatches ||
             own.rotateNormalBatches != below.rotateNormalBatches ||
             own.projectBatches != below.projectBatches;
    case Stage::Classify:
      return own.classifyFaces != below.classifyFaces;
    case Stage::Sort:
      return own.sortDrawList != below.sortDrawList;
    case Stage::FlatFill:
      return own.drawFlatTriangle != below.drawFlatTriangle;
    case Stage::GouraudFill:
      return own.drawGouraudTriangle != below.drawGouraudTriangle;
  }
  return false;
}

// The levels here above plain with a way of their own for the stage: those a stage's
// differential test compares with plain.
inline std::vector<fast::EngineLevel> LevelsWithOwnWay(Stage stage) {
  std::vector<fast::EngineLevel> levels;
  for (const fast::EngineLevel level : LevelsHere())
    if (OwnWay(level, stage)) levels.push_back(level);
  return levels;
}
