#include "platform/web/canvas_screen.h"

#include <emscripten.h>
#include <emscripten/html5.h>

namespace platform {

namespace {

// The page's hooks, each called only when the page has set it.
EM_JS(void, PageScreenOpen, (), {
  if (Module.facetorScreenOpen) Module.facetorScreenOpen();
});
EM_JS(void, PagePresent, (const void* frame, int frameBytes, const void* palette, int paletteBytes),
      {
        if (Module.facetorPresent)
          Module.facetorPresent(HEAPU8.subarray(frame, frame + frameBytes),
                                HEAPU8.subarray(palette, palette + paletteBytes));
      });
EM_JS(void, PageScreenClose, (), {
  if (Module.facetorScreenClose) Module.facetorScreenClose();
});

class CanvasScreen final : public Screen {
 public:
  CanvasScreen() {
    // Keys anywhere in the page, clicks on the picture; neither is consumed, as a pending key
    // stays pending.
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, false, OnKey);
    emscripten_set_mousedown_callback("#screen", this, false, OnClick);
    PageScreenOpen();
  }

  ~CanvasScreen() override {
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, nullptr);
    emscripten_set_mousedown_callback("#screen", nullptr, false, nullptr);
    PageScreenClose();
  }

  void Present(const FrameBytes& frame, const PaletteBytes& palette) override {
    PagePresent(frame.data(), static_cast<int>(frame.size()), palette.data(),
                static_cast<int>(palette.size()));
  }

  // The browser paces the passes (one animation frame runs as many as 70 Hz asks), so a pass
  // never waits here.
  void WaitRetrace() override {}

  bool KeyPending() override { return keyPending_; }

 private:
  // A key press; modifier keys alone count too, as a key on the keyboard does.
  static EM_BOOL OnKey(int, const EmscriptenKeyboardEvent*, void* screen) {
    static_cast<CanvasScreen*>(screen)->keyPending_ = true;
    return EM_FALSE;
  }

  // A mouse button pressed on the picture.
  static EM_BOOL OnClick(int, const EmscriptenMouseEvent*, void* screen) {
    static_cast<CanvasScreen*>(screen)->keyPending_ = true;
    return EM_FALSE;
  }

  bool keyPending_ = false;
};

}  // namespace

std::unique_ptr<Screen> OpenCanvasScreen() {
  return std::make_unique<CanvasScreen>();
}

}  // namespace platform
