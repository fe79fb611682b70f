// The canvas screen: the web page's canvas shows the frames; a key or a click on it is a key.
#pragma once

#include <memory>

#include "platform/screen.h"

namespace platform {

// Takes the page's canvas (the element with id "screen") for pictures. The page draws what it is
// given through the module's facetorScreenOpen, facetorPresent and facetorScreenClose.
std::unique_ptr<Screen> OpenCanvasScreen();

}  // namespace platform
