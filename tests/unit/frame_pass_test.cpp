// The object frame pass and the demo's set-up: spin first, then angles, rotation, projection,
// classification and painting; two objects painted one after the other.
#include <gtest/gtest.h>

#include <string>

#include "display/display.h"
#include "facts/facts.h"
#include "geometry/render.h"
#include "geometry/transform.h"
#include "object/loader.h"
#include "object/object.h"
#include "raster/gouraud_fill.h"
#include "runtime/caught_stop.h"
#include "shading/light.h"
#include "shading/vertex_normals.h"
#include "tests/support/files.h"

namespace {

// A small solid with its model origin as point 1, which no rotation moves.
const std::string Pyramid =
    "POINTS:\r\n0 0 0\r\n-20 -20 -20\r\n20 -20 -20\r\n0 20 -20\r\n0 0 20\r\n\r\nFACES:\r\n"
    "2 4 3\r\n2 3 5\r\n3 4 5\r\n4 2 5\r\n\r\n";

// A square facing the viewer, and one tilted back at the top, so its shade is below 32.
const std::string Square =
    "POINTS:\r\n-50 -50 0\r\n50 -50 0\r\n50 50 0\r\n-50 50 0\r\n\r\nFACES:\r\n1 3 2\r\n1 4 "
    "3\r\n\r\n";
const std::string Tilted =
    "POINTS:\r\n-50 -50 -20\r\n50 -50 -20\r\n50 50 20\r\n-50 50 20\r\n\r\nFACES:\r\n1 3 2\r\n"
    "1 4 3\r\n\r\n";

class FramePassTest : public testing::Test {
 protected:
  void SetUp() override {
    OpenDisplay();
    BuildSpanTable();
    eyeOffset = {0, 0, EyeDistance};
  }
  void TearDown() override {
    for (int slot : {1, 2})
      if (objectSlots[slot] != nullptr) FreeObject(slot);
    CloseDisplay();
  }

  // Loads the bytes into slot, places it and prepares it as the demo does.
  Object3D& Prepare(int slot, const std::string& bytes, Triple position) {
    const std::string path = WriteTempFile(bytes);
    EXPECT_EQ(RunErrorOf([&] { LoadObject(slot, path); }), -1);
    SetObjectPosition(slot, position.x, position.y, position.z);
    ComputeFaceNormals(SlotObject(slot));
    ComputeVertexNormals(SlotObject(slot));
    return SlotObject(slot);
  }

  std::uint8_t Pixel(int x, int y) const { return (*backBuffer)[y * FrameWidth + x]; }
};

}  // namespace

TEST_F(FramePassTest, TheDemosObjectsStandAtTheirPlacesAndTurnAtTheirSpins) {
  const auto& [one, two] = DemoObjects;
  Object3D& first = Prepare(1, Pyramid, one.position);
  Object3D& second = Prepare(2, Pyramid, two.position);
  for (int frame = 1; frame <= 120; ++frame) {
    ClearBuffer(0, *backBuffer);
    RenderObjectGouraud(1, one.spin.x, one.spin.y, one.spin.z);
    RenderObjectFlat(2, two.spin.x, two.spin.y, two.spin.z);
    ASSERT_EQ(first.screen[1].x, 165) << frame;
    ASSERT_EQ(first.screen[1].y, 74) << frame;
    ASSERT_EQ(second.screen[1].x, 109) << frame;
    ASSERT_EQ(second.screen[1].y, 126) << frame;
  }
  EXPECT_EQ(first.angle.x, 120);
  EXPECT_EQ(first.angle.y, 240);
  EXPECT_EQ(first.angle.z, 120);
  // An angle of exactly 360 stays 360; only values above it wrap.
  EXPECT_EQ(second.angle.x, 360);
  EXPECT_EQ(second.angle.y, 240);
  EXPECT_EQ(second.angle.z, 360);
}

TEST_F(FramePassTest, TheStepOfACallTakesEffectInThatFrame) {
  Object3D& object = Prepare(1, Square, {0, 0, 0});
  RenderObjectGouraud(1, 1, 2, 1);
  EXPECT_EQ(object.spin.y, 2);
  EXPECT_EQ(object.angle.x, 1);
  EXPECT_EQ(object.angle.y, 2);
  EXPECT_EQ(object.angle.z, 1);

  // A step of (0, 0, 0) leaves the angles, and the object is still painted every frame.
  for (int frame = 0; frame < 2; ++frame) {
    ClearBuffer(0, *backBuffer);
    RenderObjectFlat(1, 0, 0, 0);
    EXPECT_EQ(object.angle.x, 1);
    EXPECT_EQ(object.angle.y, 2);
    EXPECT_EQ(Pixel(160, 100), 32) << "frame " << frame;
  }
}

TEST_F(FramePassTest, ALaterObjectCoversAnEarlierOneWhateverTheDepths) {
  Prepare(1, Square, {0, 0, -100});  // nearer the eye
  Prepare(2, Tilted, {0, 0, 100});   // farther, but painted second
  ClearBuffer(0, *backBuffer);
  RenderObjectGouraud(1, 0, 0, 0);
  EXPECT_EQ(Pixel(160, 100), 32);
  RenderObjectFlat(2, 0, 0, 0);
  const std::uint8_t second = Pixel(160, 100);
  EXPECT_GT(second, 0);
  EXPECT_LT(second, 32);
  // Outside the second square the first one still shows.
  EXPECT_EQ(Pixel(100, 100), 32);
}

TEST_F(FramePassTest, ASlotOutsideTheTableStopsWith201) {
  EXPECT_EQ(RunErrorOf([] { RenderObjectFlat(0, 1, 2, 1); }), RangeCheckError);
  EXPECT_EQ(RunErrorOf([] { RenderObjectGouraud(101, 1, 2, 1); }), RangeCheckError);
}
