// The engine's levels: the plain engine, and the fast ways built on it, one level for the whole
// run. Each level does what the one below it does, except where it has a faster way of its own
// that gives the same bytes; plain is the engine as its stages describe it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fast {

enum class EngineLevel {
  Plain,     // every stage its plain way
  Portable,  // in portable C++, on every target
  Sse2,      // x86-64's baseline vectors
  Avx2,      // where the processor has AVX2
  Avx512,    // where it has AVX-512 (foundation, bytes and words, 128 and 256 bits) and BMI2
};
inline constexpr int LevelCount = 5;

// The level the engine runs at, the one mutable global of the fast ways: the widest this
// processor has from start-up on, until FACETOR_ENGINE_LEVEL, or a test or a benchmark through
// SetEngineLevel, chooses another.
extern EngineLevel engineLevel;

// Whether this build and the processor running it have the level.
bool HasLevel(EngineLevel level);

// The widest level this build and processor have.
EngineLevel WidestLevel();

// Runs the engine at the level from now on; false, and the level unchanged, where the processor
// lacks it.
bool SetEngineLevel(EngineLevel level);

// The level's name, as FACETOR_ENGINE_LEVEL gives it: plain, portable, sse2, avx2 or avx512.
const char* LevelName(EngineLevel level);

// The level of that name; none for a name that is no level.
std::optional<EngineLevel> LevelNamed(std::string_view name);

// The names of every level, or of those this processor has, as a list: "plain, portable or sse2".
std::string LevelNames(bool onlyThisProcessor);

}  // namespace fast
