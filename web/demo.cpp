// facetor_demo in a web page: the demo's own steps, with the frame loop driven by the browser's
// animation frames at 70 passes a second. "cube.xyz" and "thing.xyz" are embedded in the
// module's file system, in its working folder.
#include "app/demo.h"
#include "flavour/flavour.h"
#include "web/browser_loop.h"

int main() {
  web::Start(ProgramName);
  DemoStartUp();
  web::RunInBrowser(DemoPass, DemoShutDown);
}
