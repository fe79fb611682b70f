/*
 * Shows one object from slot 1, with the fill picked at compile time by HasGouraudFill; passes and
 * shut-down rely on a start-up that returned true.
 */
#include "app/viewer.h"

#include "display/display.h"
#include "facts/facts.h"
#include "flavour/flavour.h"
#include "geometry/render.h"
#include "geometry/transform.h"
#include "object/loader.h"
#include "object/object.h"
#include "platform/platform.h"
#include "raster/gouraud_fill.h"
#include "shading/light.h"
#include "shading/vertex_normals.h"

bool ViewerStartUp(const std::string& argument) {
  // Tested before OpenDisplay, so a false return leaves no display to close and no slot to free.
  if (argument.empty()) {
    platform::WriteLine(UsageLine);
    return false;
  }
  OpenDisplay();
  // The span table and vertex normals are built only in builds whose flags ask for them.
  if constexpr (HasGouraudFill) BuildSpanTable();
  eyeOffset = {0, 0, EyeDistance};
  LoadObject(1, argument);
  ComputeFaceNormals(SlotObject(1));
  if constexpr (HasVertexNormals) ComputeVertexNormals(SlotObject(1));
  ClearBuffer(0, *backBuffer);
  return true;
}

bool ViewerPass() {
  // facetor paints with the Gouraud fill, facetor_flat with the flat one.
  if constexpr (HasGouraudFill)
    RenderObjectGouraud(1, ViewerSpin.x, ViewerSpin.y, ViewerSpin.z);
  else
    RenderObjectFlat(1, ViewerSpin.x, ViewerSpin.y, ViewerSpin.z);
  // The wait comes right before the copy, so drawing time does not fall between retrace and
  // present.
  WaitRetrace();
  PresentBuffer(*backBuffer, videoMemory);
  ClearBuffer(0, *backBuffer);
  return !KeyPressed();
}

void ViewerShutDown() {
  FreeObject(1);
  CloseDisplay();
  for (const char* line : CreditLines) platform::WriteLine(line);
}
