// The single-object viewers: facetor (Gouraud-shaded) and facetor_flat (flat-shaded).
#include <string>

#include "display/display.h"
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

int main(int argc, char** argv) {
  const std::string program = argc > 0 ? std::string(argv[0]) : "facetor";
  platform::Start(program.substr(program.find_last_of('/') + 1));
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

  do {
#if FACETOR_VERTEX_NORMALS
    RenderObjectGouraud(1, 1, 2, 1);
#else
    RenderObjectFlat(1, 1, 2, 1);
#endif
    WaitRetrace();
    PresentBuffer(*backBuffer, videoMemory);
    ClearBuffer(0, *backBuffer);
  } while (!KeyPressed());

  FreeObject(1);
  CloseDisplay();
  platform::WriteLine("code: QUIRN");
  platform::WriteLine("pixelkin rulezzz!!");
  return 0;
}
