// Every level this build and processor have against plain, stage by stage: the gallery's objects
// turned a whole turn as the programs turn them, both fills, each frame's rotation and
// projection, classification, sort and painting compared byte for byte, so that a level that
// parts from plain is named with its stage and its first differing frame. Then the level chosen
// at start-up and the names FACETOR_ENGINE_LEVEL takes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "display/display.h"
#include "facts/facts.h"
#include "geometry/angles.h"
#include "geometry/transform.h"
#include "object/loader.h"
#include "object/object.h"
#include "raster/draw.h"
#include "raster/gouraud_fill.h"
#include "runtime/caught_stop.h"
#include "shading/classify.h"
#include "shading/light.h"
#include "shading/sort.h"
#include "shading/vertex_normals.h"
#include "tests/support/levels.h"

namespace {

// One object as a program shows it: its file in data/, its fill, where it stands, how it spins.
struct Shown {
  const char* file;
  bool gouraud;
  Triple position;
  Triple spin;
};

// How a failing case is named: its file and fill.
void PrintTo(const Shown& shown, std::ostream* out) {
  *out << shown.file << (shown.gouraud ? ", Gouraud" : ", flat");
}

// The viewers' objects with both fills, the demo's two at their places, and a sphere near the
// eye, whose faces grow large on the screen and cross its edges.
const Shown Cases[] = {
    {"knot.xyz", true, {0, 0, 0}, ViewerSpin},
    {"knot.xyz", false, {0, 0, 0}, ViewerSpin},
    {"torus.xyz", true, {0, 0, 0}, ViewerSpin},
    {"sphere.xyz", false, {0, 0, 0}, ViewerSpin},
    {"gem.xyz", true, {0, 0, 0}, ViewerSpin},
    {"star.xyz", false, {0, 0, 0}, ViewerSpin},
    {DemoObjects[0].file, DemoObjects[0].gouraud, DemoObjects[0].position, DemoObjects[0].spin},
    {DemoObjects[1].file, DemoObjects[1].gouraud, DemoObjects[1].position, DemoObjects[1].spin},
    {"sphere.xyz", true, {30, -20, -150}, {3, 2, 3}},
};

// One run of the engine on its own copy of an object and its own frame.
struct EngineRun {
  std::unique_ptr<Object3D> object;
  std::unique_ptr<Frame> frame = std::make_unique<Frame>();
  std::int16_t visible = 0;
};

// The stages of one frame, in their order.
enum class Step { Transform, Classify, Sort, Paint };
const char* const StepNames[] = {"rotation and projection", "classification", "sort", "painting"};

// Runs one stage of the frame on the run at the level.
void RunStep(Step step, const Shown& shown, EngineRun& run, fast::EngineLevel level) {
  const AtLevel at(level);
  Object3D& object = *run.object;
  visibleCount = run.visible;
  switch (step) {
    case Step::Transform:
      object.spin = {static_cast<std::int16_t>(shown.spin.x),
                     static_cast<std::int16_t>(shown.spin.y),
                     static_cast<std::int16_t>(shown.spin.z)};
      AdvanceAngles(object);
      TransformObject(object);
      ProjectObject(object);
      break;
    case Step::Classify:
      ClassifyFaces(object);
      break;
    case Step::Sort:
      SortDrawList(1, visibleCount, object.drawList);
      break;
    case Step::Paint:
      ClearBuffer(0, *run.frame);
      if (shown.gouraud)
        PaintDrawListGouraud(object, *run.frame);
      else
        PaintDrawListFlat(object, *run.frame);
      break;
  }
  run.visible = visibleCount;
}

// Whether two runs hold the same bytes after a stage.
bool Same(const EngineRun& a, const EngineRun& b) {
  return a.visible == b.visible &&
         std::memcmp(a.object.get(), b.object.get(), sizeof(Object3D)) == 0 && *a.frame == *b.frame;
}

class LevelsTest : public testing::TestWithParam<Shown> {
 protected:
  void SetUp() override {
    OpenDisplay();
    BuildSpanTable();
    eyeOffset = {0, 0, EyeDistance};
  }
  void TearDown() override {
    if (objectSlots[1] != nullptr) FreeObject(1);
    CloseDisplay();
  }

  // The object of the case, loaded, placed and with its normals, as the programs prepare it.
  static Object3D& Prepare(const Shown& shown) {
    if (objectSlots[1] != nullptr) FreeObject(1);
    LoadObject(1, std::string(FACETOR_DATA_DIR) + "/" + shown.file);
    SetObjectPosition(1, static_cast<std::int16_t>(shown.position.x),
                      static_cast<std::int16_t>(shown.position.y),
                      static_cast<std::int16_t>(shown.position.z));
    ComputeFaceNormals(SlotObject(1));
    ComputeVertexNormals(SlotObject(1));
    return SlotObject(1);
  }
};

TEST_P(LevelsTest, EveryLevelWritesWhatPlainWritesAtEveryStageOfEveryFrame) {
  const Shown& shown = GetParam();
  const Object3D& source = Prepare(shown);
  for (const fast::EngineLevel level : LevelsHere()) {
    if (level == fast::EngineLevel::Plain) continue;
    EngineRun plain{std::make_unique<Object3D>(source)};
    EngineRun other{std::make_unique<Object3D>(source)};
    for (int frame = 1; frame <= FramesPerTurn; ++frame) {
      for (const Step step : {Step::Transform, Step::Classify, Step::Sort, Step::Paint}) {
        const ProgramStop plainStop =
            StopOf([&] { RunStep(step, shown, plain, fast::EngineLevel::Plain); });
        const ProgramStop otherStop = StopOf([&] { RunStep(step, shown, other, level); });
        const auto where = [&] {
          return std::string(fast::LevelName(level)) + " parts from plain in the " +
                 StepNames[static_cast<int>(step)] + " of frame " + std::to_string(frame);
        };
        ASSERT_EQ(otherStop.line, plainStop.line) << where();
        ASSERT_TRUE(Same(plain, other)) << where();
      }
    }
  }
}

// Each case a test of its own, named by its object, its fill and its place in the table.
INSTANTIATE_TEST_SUITE_P(Gallery, LevelsTest, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Shown>& info) {
                           std::string name = info.param.file;
                           name = name.substr(0, name.find('.'));
                           return name + (info.param.gouraud ? "_gouraud_" : "_flat_") +
                                  std::to_string(info.index);
                         });

TEST(EngineLevelTest, TheWidestLevelHereIsChosenAtStartUp) {
  EXPECT_EQ(fast::engineLevel, fast::WidestLevel());
  EXPECT_TRUE(fast::HasLevel(fast::EngineLevel::Plain));
  EXPECT_TRUE(fast::HasLevel(fast::EngineLevel::Portable));
#if defined(__x86_64__)
  EXPECT_TRUE(fast::HasLevel(fast::EngineLevel::Sse2));
#else
  EXPECT_EQ(fast::WidestLevel(), fast::EngineLevel::Portable);
#endif
}

TEST(EngineLevelTest, EveryLevelHasTheNameTheSettingTakes) {
  for (int k = 0; k < fast::LevelCount; ++k) {
    const auto level = static_cast<fast::EngineLevel>(k);
    EXPECT_EQ(fast::LevelNamed(fast::LevelName(level)), level) << k;
  }
  for (const char* name : {"", "PLAIN", "sse", "avx512 ", "fastest"})
    EXPECT_EQ(fast::LevelNamed(name), std::nullopt) << name;
  EXPECT_EQ(fast::LevelNames(false), "plain, portable, sse2, avx2 or avx512");
}

TEST(EngineLevelTest, ALevelThisProcessorLacksIsNotTaken) {
  const AtLevel at(fast::EngineLevel::Plain);
  for (int k = 0; k < fast::LevelCount; ++k) {
    const auto level = static_cast<fast::EngineLevel>(k);
    if (fast::HasLevel(level)) continue;
    EXPECT_FALSE(fast::SetEngineLevel(level)) << fast::LevelName(level);
    EXPECT_EQ(fast::engineLevel, fast::EngineLevel::Plain);
  }
}

}  // namespace
