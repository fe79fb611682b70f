// The whole pipeline of one program on arbitrary object files: its own start-up, a few passes of
// its frame loop and its shut-down, the steps its main runs, at every engine level this processor
// has. Every end must be a loader message or a run-time error this system stops with on bad
// input, and every level must end as plain does, with the same records after every pass; the
// sanitizers catch everything else.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <regex>
#include <string>
#include <vector>

#include "app/demo.h"
#include "app/viewer.h"
#include "display/display.h"
#include "facts/facts.h"
#include "flavour/flavour.h"
#include "fuzz/support.h"
#include "geometry/angles.h"
#include "object/object.h"
#include "tests/support/levels.h"

namespace {

// The demo shows two objects, each with a fill of its own; a viewer one.
constexpr int Objects = IsDemo ? 2 : 1;

// The spin the program gives the object in slot.
Vec3i SpinOf(int slot) {
  const Triple& spin = IsDemo ? DemoObjects[slot - 1].spin : ViewerSpin;
  return {static_cast<std::int16_t>(spin.x), static_cast<std::int16_t>(spin.y),
          static_cast<std::int16_t>(spin.z)};
}

// The program's start-up on the file: a viewer takes it as its argument, the demo finds it as
// both of its files in the working folder.
void StartUp(const std::string& path) {
  if constexpr (IsDemo)
    DemoStartUp();
  else
    ViewerStartUp(path);
}

// One pass of the program's frame loop.
void Pass() {
  if constexpr (IsDemo)
    DemoPass();
  else
    ViewerPass();
}

// The program's shut-down.
void ShutDown() {
  if constexpr (IsDemo)
    DemoShutDown();
  else
    ViewerShutDown();
}

// A cheap hash of the input, to pick which later frames are also run.
std::uint32_t Hash(const std::uint8_t* data, std::size_t size) {
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  return h;
}

// Whether the stop names one of these source files as its place.
bool In(const ProgramStop& stop, std::initializer_list<const char*> sources) {
  for (const char* source : sources)
    if (stop.line.find(std::string(" at ") + source + ":") != std::string::npos) return true;
  return false;
}

// The ends bad input may give, each from where bad input can drive it: a loader message; a
// malformed number or an out-of-range value while reading the file; a face number that names
// no point of the record; a rotated or projected point beyond 16 bits; a point on the eye plane;
// a checked sum or product beyond its width in the rotation, the normals or the classification.
bool Expected(const ProgramStop& stop) {
  static const std::regex fileLine(
      R"(Runtime error (106|201) at line [0-9]+ of the object file\.)");
  static const std::regex pointIndex("Runtime error 201 at index -?[0-9]+ outside 1\\.\\." +
                                     std::to_string(MaxPoints) + "\\.");
  switch (stop.code) {
    case 0:
      return stop.line.empty();
    case 106:
      return std::regex_match(stop.line, fileLine);
    case 200:
      return In(stop, {"geometry/transform.cpp"});
    case 201:
      return std::regex_match(stop.line, fileLine) || std::regex_match(stop.line, pointIndex) ||
             In(stop, {"geometry/transform.cpp"});
    case 215:
      return In(stop, {"geometry/transform.cpp", "shading/light.cpp", "shading/classify.cpp"});
    default:
      return false;
  }
}

// The input, in memory.
MemoryFile& Input() {
  static MemoryFile file;
  return file;
}

// A working folder in which the demo's two file names lead to the input; removed at exit.
std::filesystem::path working;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Loader messages and the credits stay off the terminal.
  CaptureConsole();
  if constexpr (IsDemo) {
    char folder[] = "/tmp/facetor-fuzz-XXXXXX";
    if (mkdtemp(folder) == nullptr) Finding("mkdtemp failed");
    working = folder;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(working, ignored);
    });
    for (const ShownObject& shown : DemoObjects)
      std::filesystem::create_symlink(Input().Path(), working / shown.file);
    std::filesystem::current_path(working);
  }
  ThrowOnStop();
  return 0;
}

namespace {

// How one run of the pipeline ended, and what the object records held after each pass.
struct Outcome {
  int code = 0;
  std::string line;
  int frame = 0;
  std::vector<std::uint32_t> records;
};

// A hash of the bytes of every object record the program has loaded.
std::uint32_t RecordsHash() {
  std::uint32_t h = 2166136261u;
  for (int slot = 1; slot <= Objects; ++slot) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&SlotObject(slot));
    for (std::size_t i = 0; i < sizeof(Object3D); ++i) h = (h ^ bytes[i]) * 16777619u;
  }
  return h;
}

// The program on the input at the level: the first frames, then two frames from a later point
// of the loop; the angles after n frames are those the program reaches there, so every frame
// run here is one a program shows.
Outcome RunAt(fast::EngineLevel level, int skipped) {
  const AtLevel at(level);
  Outcome outcome;
  int& frame = outcome.frame;
  try {
    StartUp(Input().Path());
    for (; frame < 2; ++frame) {
      Pass();
      outcome.records.push_back(RecordsHash());
    }
    for (int slot = 1; slot <= Objects; ++slot) {
      Object3D& object = SlotObject(slot);
      object.spin = SpinOf(slot);
      for (int k = 0; k < skipped; ++k) AdvanceAngles(object);
    }
    frame += skipped;
    for (int k = 0; k < 2; ++k, ++frame) {
      Pass();
      outcome.records.push_back(RecordsHash());
    }
    ShutDown();
  } catch (const ProgramStop& stop) {
    if (!Expected(stop) || !WellFormedStop(stop))
      Finding("frame " + std::to_string(frame + 1) + " at " + fast::LevelName(level) +
              ": stopped with " + std::to_string(stop.code) + " \"" + stop.line + "\"");
    outcome.code = stop.code;
    outcome.line = stop.line;
    for (int slot = 1; slot <= Objects; ++slot) FreeObject(slot);
    CloseDisplay();
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input().Write(data, size);
  const int skipped = static_cast<int>(Hash(data, size) % FramesPerTurn);
  const Outcome plain = RunAt(fast::EngineLevel::Plain, skipped);
  for (const fast::EngineLevel level : LevelsHere()) {
    if (level == fast::EngineLevel::Plain) continue;
    const Outcome other = RunAt(level, skipped);
    const std::string name = fast::LevelName(level);
    if (other.code != plain.code || other.line != plain.line || other.frame != plain.frame)
      Finding("the " + name + " level ends otherwise than plain: at frame " +
              std::to_string(other.frame + 1) + " with \"" + other.line + "\", plain at frame " +
              std::to_string(plain.frame + 1) + " with \"" + plain.line + "\"");
    for (std::size_t k = 0; k < plain.records.size() && k < other.records.size(); ++k)
      if (other.records[k] != plain.records[k])
        Finding("the " + name + " level leaves other records than plain after pass " +
                std::to_string(k + 1));
  }
  TakeConsole();
  return 0;
}
