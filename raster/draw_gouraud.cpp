#include <cstdint>

#include "raster/draw.h"
#include "raster/gouraud_fill.h"
#include "runtime/checked.h"
#include "shading/classify.h"
#include "shading/sort.h"

// Sorts the draw list and paints its faces farthest first, shades blended between vertices.
void DrawObjectGouraud(Object3D& object, Frame& frame) {
  SortDrawList(1, visibleCount, object.drawList);
  PaintDrawListGouraud(object, frame);
}

// Paints the sorted draw list's faces farthest first, shades blended between vertices.
void PaintDrawListGouraud(const Object3D& object, Frame& frame) {
  for (int i = visibleCount; i >= 1; --i) {
    const Face& face = object.faces[object.drawList[i].face];
    if (face.hidden != 0) continue;
    // Each corner takes the shade of its own vertex; the face's shade plays no part.
    std::int16_t c[3];
    for (int k = 1; k <= 3; ++k)
      c[k - 1] = static_cast<std::uint8_t>(CheckRange(object.vertexShades[face.vertex[k]], 0, 255));
    DrawGouraudTriangle(face.corners[1].x, face.corners[1].y, c[0], face.corners[2].x,
                        face.corners[2].y, c[1], face.corners[3].x, face.corners[3].y, c[2], frame);
  }
}
