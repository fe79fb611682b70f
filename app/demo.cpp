/*
 * Draws two objects per frame from slots 1 and 2 into one shared back buffer, so start-up must
 * fill both slots and clear that buffer before the first pass.
 */
#include "app/demo.h"

#include "display/display.h"
#include "facts/facts.h"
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
  eyeOffset = {0, 0, EyeDistance};
  // Slots count from 1 and DemoObjects from 0: slot 2 loads DemoObjects[1].
  for (int slot = 1; slot <= 2; ++slot) LoadObject(slot, DemoObjects[slot - 1].file);
  for (int slot = 1; slot <= 2; ++slot) {
    const Triple& p = DemoObjects[slot - 1].position;
    SetObjectPosition(slot, p.x, p.y, p.z);
  }
  for (int slot = 1; slot <= 2; ++slot) {
    ComputeFaceNormals(SlotObject(slot));
    ComputeVertexNormals(SlotObject(slot));
  }
  ClearBuffer(0, *backBuffer);
}

bool DemoPass() {
  const Triple& gouraud = DemoObjects[0].spin;
  const Triple& flat = DemoObjects[1].spin;
  // Slot 2 is painted second, so it covers slot 1 where they overlap.
  RenderObjectGouraud(1, gouraud.x, gouraud.y, gouraud.z);
  RenderObjectFlat(2, flat.x, flat.y, flat.z);
  WaitRetrace();
  PresentBuffer(*backBuffer, videoMemory);
  // Cleared only after the copy, so the next pass starts empty instead of over this frame.
  ClearBuffer(0, *backBuffer);
  return !KeyPressed();
}

void DemoShutDown() {
  FreeObject(1);
  FreeObject(2);
  CloseDisplay();
  for (const char* line : CreditLines) platform::WriteLine(line);
}
