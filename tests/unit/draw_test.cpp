// The painter's draw pass: the faces of the sorted draw list painted farthest first, flat in the
// face's shade or Gouraud in its vertices' shades, every index and colour checked.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "raster/draw.h"
#include "raster/flat_fill.h"
#include "raster/gouraud_fill.h"
#include "runtime/caught_stop.h"
#include "runtime/stop.h"
#include "shading/classify.h"
#include "tests/unit/raster_frames.h"

namespace {

// Hands a hand-built object to the flat and Gouraud draw passes and compares the painted frame
// with one painted by calling the triangle fills directly. A test sets up faces with SetFace, then
// the draw list with List, which also sets visibleCount, the global count that goes with the list.
// The flat pass sorts the list in place, smallest key first, and paints from its end, so a test
// that needs a certain starting order must call List again before drawing.
class DrawTest : public testing::Test {
 protected:
  void SetUp() override {
    BuildSpanTable();
    // The count is global and outlives the fixture, while the object and the frame are new for
    // each test.
    visibleCount = 0;
  }

  // Face f with these screen corners, shade and vertices, visible.
  void SetFace(int f, ScreenPoint a, ScreenPoint b, ScreenPoint c, std::int16_t shade,
               std::int16_t v1 = 1, std::int16_t v2 = 2, std::int16_t v3 = 3) {
    Face& face = object->faces[f];
    face.corners[1] = a;
    face.corners[2] = b;
    face.corners[3] = c;
    face.shade = shade;
    face.hidden = 0;
    face.vertex[1] = v1;
    face.vertex[2] = v2;
    face.vertex[3] = v3;
  }

  // The draw list, in the order given, as classification leaves it.
  void List(std::vector<DrawEntry> entries) {
    // The increment comes before the store, so two entries land in slots 1 and 2 and the count
    // ends at 2; slot 0 is not written.
    visibleCount = 0;
    for (const DrawEntry& e : entries) object->drawList[++visibleCount] = e;
  }

  // The frame that flat-filling the faces in this order paints.
  std::unique_ptr<Frame> FlatInOrder(std::vector<int> faces) const {
    // Ignores the draw list, the keys and the hidden flags: the caller's order alone decides which
    // face ends on top. This local frame hides the member of the same name.
    auto frame = BlankFrame();
    for (int f : faces) {
      const Face& face = object->faces[f];
      DrawFlatTriangle(face.corners[1].x, face.corners[1].y, face.corners[2].x, face.corners[2].y,
                       face.corners[3].x, face.corners[3].y, face.shade, *frame);
    }
    return frame;
  }

  // Starts with zeroed vertex shades, which HiddenFacesAreSkipped relies on when it expects shade
  // 0 at each corner.
  std::unique_ptr<Object3D> object = std::make_unique<Object3D>();
  std::unique_ptr<Frame> frame = BlankFrame();
};

TEST_F(DrawTest, AnEmptyListPaintsNothingAndStaysAsItWas) {
  SetFace(1, {0, 0}, {100, 0}, {0, 100}, 12);
  SetFace(2, {0, 0}, {100, 50}, {0, 100}, 13);
  List({{2, 30}, {1, 10}});
  // The entries stay in the array with keys 30 and 10, out of order, so a pass that sorted past
  // the count would swap them.
  visibleCount = 0;
  DrawObjectFlat(*object, *frame);
  DrawObjectGouraud(*object, *frame);
  EXPECT_EQ(PaintedCount(*frame), 0);
  EXPECT_EQ(object->drawList[1].face, 2);
  EXPECT_EQ(object->drawList[2].face, 1);
}

TEST_F(DrawTest, TheNearerFaceCoversTheFartherOne) {
  SetFace(1, {10, 10}, {150, 10}, {10, 150}, 5);  // depth 10, near
  SetFace(2, {20, 5}, {200, 100}, {30, 190}, 9);  // depth 20, far
  for (const std::vector<DrawEntry>& list :
       {std::vector<DrawEntry>{{1, 10}, {2, 20}}, std::vector<DrawEntry>{{2, 20}, {1, 10}}}) {
    List(list);
    frame = BlankFrame();
    DrawObjectFlat(*object, *frame);
    EXPECT_TRUE(*frame == *FlatInOrder({2, 1}));
    EXPECT_EQ((*frame)[50 * FrameWidth + 50], 5);    // both faces cover (50, 50)
    EXPECT_EQ((*frame)[100 * FrameWidth + 120], 9);  // only the far face
  }
}

TEST_F(DrawTest, EqualDepthsArePaintedInTheSortedOrder) {
  // Keys 7, 7, 7 sort to faces 3, 2, 1, so face 1 is painted first and face 3 last.
  SetFace(1, {0, 0}, {100, 0}, {0, 100}, 1);
  SetFace(2, {0, 0}, {100, 0}, {0, 100}, 2);
  SetFace(3, {0, 0}, {100, 0}, {0, 100}, 3);
  List({{1, 7}, {2, 7}, {3, 7}});
  DrawObjectFlat(*object, *frame);
  // The three faces share their corners, so this pixel shows which one was painted last. A stable
  // sort would keep 1, 2, 3 and leave face 1 on top.
  EXPECT_EQ((*frame)[10 * FrameWidth + 10], 3);
  EXPECT_EQ(object->drawList[1].face, 3);
  EXPECT_EQ(object->drawList[3].face, 1);
}

TEST_F(DrawTest, AFlatFaceIsFilledWithItsShade) {
  SetFace(1, {40, 20}, {200, 60}, {90, 180}, 17);
  List({{1, 0}});
  DrawObjectFlat(*object, *frame);
  EXPECT_TRUE(*frame == *FlatInOrder({1}));
  // Two blank frames would also compare equal, so the fill must have painted something.
  EXPECT_GT(PaintedCount(*frame), 0);
  for (std::uint8_t pixel : *frame) ASSERT_TRUE(pixel == Unpainted || pixel == 17);
}

TEST_F(DrawTest, AGouraudFaceTakesItsVerticesShadesNotItsOwn) {
  SetFace(1, {40, 20}, {200, 60}, {90, 180}, 9, 7, 3, 5);
  // The vertex numbers 7, 3, 5 are out of order on purpose: corner 1 must look up vertexShades[7]
  // and get 0, not the lowest-numbered vertex's shade.
  object->vertexShades[7] = 0;
  object->vertexShades[3] = 16;
  object->vertexShades[5] = 32;
  List({{1, 0}});
  DrawObjectGouraud(*object, *frame);
  auto expected = BlankFrame();
  DrawGouraudTriangle(40, 20, 0, 200, 60, 16, 90, 180, 32, *expected);
  EXPECT_TRUE(*frame == *expected);
  EXPECT_GT(PaintedCount(*frame), 0);
}

TEST_F(DrawTest, HiddenFacesAreSkipped) {
  SetFace(1, {10, 10}, {150, 10}, {10, 150}, 5);
  SetFace(2, {20, 5}, {200, 100}, {30, 190}, 9);
  // Face 1 has the smaller key and would be painted over face 2 if the flag were ignored.
  object->faces[1].hidden = 1;
  List({{1, 10}, {2, 20}});
  DrawObjectFlat(*object, *frame);
  EXPECT_TRUE(*frame == *FlatInOrder({2}));
  frame = BlankFrame();
  DrawObjectGouraud(*object, *frame);
  auto expected = BlankFrame();
  DrawGouraudTriangle(20, 5, 0, 200, 100, 0, 30, 190, 0, *expected);
  EXPECT_TRUE(*frame == *expected);
}

TEST_F(DrawTest, IndicesAndColoursOutsideTheirRangesStopWith201) {
  SetFace(1, {10, 10}, {150, 10}, {10, 150}, 5);
  // Both helpers give -1 when the pass runs to its end, otherwise the run error that stopped it.
  const auto flat = [&] { return RunErrorOf([&] { DrawObjectFlat(*object, *frame); }); };
  const auto gouraud = [&] { return RunErrorOf([&] { DrawObjectGouraud(*object, *frame); }); };

  List({{1, 0}});
  EXPECT_EQ(flat(), -1);
  EXPECT_EQ(gouraud(), -1);
  for (std::int16_t shade : {-1, 256}) {
    object->faces[1].shade = shade;
    EXPECT_EQ(flat(), RangeCheckError) << shade;
  }
  object->faces[1].shade = 255;
  EXPECT_EQ(flat(), -1);

  for (std::int16_t shade : {-1, 256}) {
    object->vertexShades[2] = shade;
    EXPECT_EQ(gouraud(), RangeCheckError) << shade;
  }
  // Put back in range first, or the bad shade could cause the stops expected from the bad vertex
  // numbers below.
  object->vertexShades[2] = 0;
  for (std::int16_t vertex : {0, MaxPoints + 1}) {
    object->faces[1].vertex[3] = vertex;
    EXPECT_EQ(gouraud(), RangeCheckError) << vertex;
  }
  object->faces[1].vertex[3] = MaxPoints;
  EXPECT_EQ(gouraud(), -1);

  for (std::int16_t face : {0, MaxFaces + 1}) {
    List({{face, 0}});
    EXPECT_EQ(flat(), RangeCheckError) << face;
    EXPECT_EQ(gouraud(), RangeCheckError) << face;
  }
  List({{1, 0}});
  visibleCount = MaxFaces + 1;
  EXPECT_EQ(flat(), RangeCheckError);
  EXPECT_EQ(gouraud(), RangeCheckError);
}

}  // namespace
