// facetor and facetor_flat in a web page: the viewers' own steps, with the frame loop driven by
// the browser's animation frames at 70 passes a second. The page writes the user's object file
// into the module's file system and passes its name as the argument.
#include "app/viewer.h"
#include "flavour/flavour.h"
#include "web/browser_loop.h"

int main(int argc, char** argv) {
  web::Start(ProgramName);
  if (!ViewerStartUp(argc > 1 ? argv[1] : "")) return 0;
  web::RunInBrowser(ViewerPass, ViewerShutDown);
}
