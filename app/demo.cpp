#include "app/demo.h"

#include "display/display.h"
#include "geometry/render.h"
#include "geometry/transform.h"
#include "object/loader.h"
#include "object/object.h"
#include "platform/platform.h"
#include "raster/gouraud_fill.h"
#include "shading/light.h"
#include "shading/vertex_normals.h"

void DemoStartUp() {
  OpenDisplay();
  BuildSpanTable();
  eyeOffset = {0, 0, 300};
  LoadObject(1, "cube.xyz");
  LoadObject(2, "thing.xyz");
  SetObjectPosition(1, 10, 50, 200);
  SetObjectPosition(2, -100, -50, 200);
  for (int slot = 1; slot <= 2; ++slot) {
    ComputeFaceNormals(SlotObject(slot));
    ComputeVertexNormals(SlotObject(slot));
  }
  ClearBuffer(0, *backBuffer);
}

bool DemoPass() {
  RenderObjectGouraud(1, 1, 2, 1);
  RenderObjectFlat(2, 3, 2, 3);
  WaitRetrace();
  PresentBuffer(*backBuffer, videoMemory);
  ClearBuffer(0, *backBuffer);
  return !KeyPressed();
}

void DemoShutDown() {
  FreeObject(1);
  FreeObject(2);
  CloseDisplay();
  platform::WriteLine("code: QUIRN");
  platform::WriteLine("pixelkin rulezzz!!");
}
