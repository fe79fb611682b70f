#include "fast/level.h"

namespace fast {

namespace {

constexpr const char* Names[LevelCount] = {"plain", "portable", "sse2", "avx2", "avx512"};

// Whether the processor running the program has what a level beyond SSE2 is compiled for. The
// features are read by a constructor, which may not have run yet for another one.
[[maybe_unused]] bool ProcessorHas(EngineLevel level) {
#if FACETOR_X86_LEVELS
  __builtin_cpu_init();
  switch (level) {
    case EngineLevel::Avx2:
      return __builtin_cpu_supports("avx2");
    case EngineLevel::Avx512:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
             __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
             __builtin_cpu_supports("bmi2");
    default:
      return true;
  }
#else
  return level <= EngineLevel::Portable;
#endif
}

}  // namespace

bool HasLevel(EngineLevel level) {
  switch (level) {
    case EngineLevel::Plain:
    case EngineLevel::Portable:
      return true;
    case EngineLevel::Sse2:
    case EngineLevel::Avx2:
    case EngineLevel::Avx512:
      return ProcessorHas(level);
  }
  return false;
}

EngineLevel WidestLevel() {
  EngineLevel widest = EngineLevel::Plain;
  for (int k = 0; k < LevelCount; ++k)
    if (HasLevel(static_cast<EngineLevel>(k))) widest = static_cast<EngineLevel>(k);
  return widest;
}

EngineLevel engineLevel = WidestLevel();

bool SetEngineLevel(EngineLevel level) {
  if (!HasLevel(level)) return false;
  engineLevel = level;
  return true;
}

const char* LevelName(EngineLevel level) {
  return Names[static_cast<int>(level)];
}

std::optional<EngineLevel> LevelNamed(std::string_view name) {
  for (int k = 0; k < LevelCount; ++k)
    if (name == Names[k]) return static_cast<EngineLevel>(k);
  return std::nullopt;
}

std::string LevelNames(bool onlyThisProcessor) {
  // Each level needs the ones below it, so those the processor has are the first few.
  const int count = onlyThisProcessor ? static_cast<int>(WidestLevel()) + 1 : LevelCount;
  std::string list = Names[0];
  for (int k = 1; k < count; ++k) list += std::string(k + 1 == count ? " or " : ", ") + Names[k];
  return list;
}

}  // namespace fast
