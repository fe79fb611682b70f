/*
 * Advances, rotates, projects, classifies and paints one object, handing results on inside it.
 */
#include "display/display.h"
#include "geometry/angles.h"
#include "geometry/render.h"
#include "geometry/transform.h"
#include "raster/draw.h"
#include "shading/classify.h"

void RenderObjectGouraud(std::int16_t slot, std::int16_t spinX, std::int16_t spinY,
                         std::int16_t spinZ) {
  Object3D& object = SlotObject(slot);
  object.spin = {spinX, spinY, spinZ};
  AdvanceAngles(object);
  // Needs angles already wrapped to 0..360, as they index the sine tables.
  TransformObject(object);
  ProjectObject(object);
  ClassifyFaces(object);
  DrawObjectGouraud(object, *backBuffer);
}
