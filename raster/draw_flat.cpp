#include <cstdint>

#include "raster/draw.h"
#include "raster/flat_fill.h"
#include "runtime/checked.h"
#include "shading/classify.h"
#include "shading/sort.h"

// Sorts the draw list and paints its faces farthest first, one shade per face.
void DrawObjectFlat(Object3D& object, Frame& frame) {
  SortDrawList(1, visibleCount, object.drawList);
  PaintDrawListFlat(object, frame);
}

// Paints the sorted draw list's faces farthest first, one shade per face.
void PaintDrawListFlat(const Object3D& object, Frame& frame) {
  for (int i = visibleCount; i >= 1; --i) {
    const Face& face = object.faces[object.drawList[i].face];
    if (face.hidden != 0) continue;
    const auto colour = static_cast<std::uint8_t>(CheckRange(face.shade, 0, 255));
    DrawFlatTriangle(face.corners[1].x, face.corners[1].y, face.corners[2].x, face.corners[2].y,
                     face.corners[3].x, face.corners[3].y, colour, frame);
  }
}
