#include "app/viewer.h"

#include "display/display.h"
#include "facts/facts.h"
#include "geometry/render.h"
#include "geometry/transform.h"
#include "object/loader.h"
#include "object/object.h"
#include "platform/platform.h"
#include "shading/light.h"
#if FACETOR_VERTEX_NORMALS
#include "raster/gouraud_fill.h"
#include "shading/vertex_normals.h"
#endif

bool ViewerStartUp(const std::string& argument) {
  if (argument.empty()) {
    platform::WriteLine(UsageLine);
    return false;
  }
  OpenDisplay();
#if FACETOR_VERTEX_NORMALS
  BuildSpanTable();
#endif
  eyeOffset = {0, 0, EyeDistance};
  LoadObject(1, argument);
  ComputeFaceNormals(SlotObject(1));
#if FACETOR_VERTEX_NORMALS
  ComputeVertexNormals(SlotObject(1));
#endif
  ClearBuffer(0, *backBuffer);
  return true;
}

bool ViewerPass() {
#if FACETOR_VERTEX_NORMALS
  RenderObjectGouraud(1, ViewerSpin.x, ViewerSpin.y, ViewerSpin.z);
#else
  RenderObjectFlat(1, ViewerSpin.x, ViewerSpin.y, ViewerSpin.z);
#endif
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
