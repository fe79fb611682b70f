// facetor and facetor_flat in a web page: the viewers' start-up, pass and shut-down, with the
// frame loop driven by the browser's animation frames at 70 passes a second. The page writes the
// user's object file into the module's file system and passes its name as the argument.
#include <string>

#include "display/display.h"
#include "geometry/render.h"
#include "geometry/transform.h"
#include "object/loader.h"
#include "object/object.h"
#include "platform/platform.h"
#include "shading/light.h"
#include "web/browser_loop.h"
#if FACETOR_VERTEX_NORMALS
#include "raster/gouraud_fill.h"
#include "shading/vertex_normals.h"
#endif

namespace {

// One pass of the viewer's loop; false when a key is pending.
bool ViewerPass() {
#if FACETOR_VERTEX_NORMALS
  RenderObjectGouraud(1, 1, 2, 1);
#else
  RenderObjectFlat(1, 1, 2, 1);
#endif
  WaitRetrace();
  PresentBuffer(*backBuffer, videoMemory);
  ClearBuffer(0, *backBuffer);
  return !KeyPressed();
}

// After the loop: the object freed, text mode, the credits.
void ViewerShutDown() {
  FreeObject(1);
  CloseDisplay();
  platform::WriteLine("code: QUIRN");
  platform::WriteLine("pixelkin rulezzz!!");
}

}  // namespace

int main(int argc, char** argv) {
#if FACETOR_VERTEX_NORMALS
  web::Start("facetor");
#else
  web::Start("facetor_flat");
#endif
  const std::string argument = argc > 1 ? argv[1] : "";
  if (argument.empty()) {
    platform::WriteLine("Usage: facetor <file.xyz>");
    return 0;
  }

  OpenDisplay();
#if FACETOR_VERTEX_NORMALS
  BuildSpanTable();
#endif
  eyeOffset = {0, 0, 300};
  LoadObject(1, argument);
  ComputeFaceNormals(SlotObject(1));
#if FACETOR_VERTEX_NORMALS
  ComputeVertexNormals(SlotObject(1));
#endif
  ClearBuffer(0, *backBuffer);

  web::RunInBrowser(ViewerPass, ViewerShutDown);
}
