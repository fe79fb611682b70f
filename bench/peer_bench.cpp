// The peer: Mesa's software renderer (OSMesa) drawing the same projected triangles, in the same
// painter's order and the same colours, into a 320x200 buffer without depth buffer, finished and
// so delivered into host memory every frame. Beside it our own frame and our fills alone on the
// same triangles.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "bench/support.h"
#include "facts/facts.h"
#include "geometry/render.h"

#if FACETOR_BENCH_OSMESA
#include <GL/gl.h>
#include <GL/osmesa.h>
#endif

namespace {

using bench::Model;

// The scenes both renderers draw: the demo's two objects alone, the knot, and the demo frame.
enum Scene { CubeScene, ThingScene, KnotScene, DemoScene, SceneCount };
const char* sceneNames[SceneCount] = {"cube_gouraud", "thing_flat", "knot_flat", "demo_frame"};

// Frames recorded per scene: a whole turn of the angles.
constexpr int RecordedFrames = 360;

// The passes of one frame of a scene, recorded from the engine's own steps.
bench::FrameRecord RecordScene(Scene scene) {
  switch (scene) {
    case CubeScene:
      return {bench::RecordPass(bench::SlotOf(Model::Cube), bench::SpinOf(Model::Cube), true)};
    case ThingScene:
      return {bench::RecordPass(bench::SlotOf(Model::Thing), bench::SpinOf(Model::Thing), false)};
    case KnotScene:
      return {bench::RecordPass(bench::SlotOf(Model::Knot), bench::SpinOf(Model::Knot), false)};
    default:
      return {bench::RecordPass(bench::SlotOf(Model::Cube), bench::SpinOf(Model::Cube), true),
              bench::RecordPass(bench::SlotOf(Model::Thing), bench::SpinOf(Model::Thing), false)};
  }
}

// A whole turn of a scene, recorded once.
const std::vector<bench::FrameRecord>& Recorded(Scene scene) {
  static std::array<std::vector<bench::FrameRecord>, SceneCount> scenes;
  auto& frames = scenes[scene];
  if (frames.empty())
    for (int i = 0; i < RecordedFrames; ++i) frames.push_back(RecordScene(scene));
  return frames;
}

// Our whole frame of a scene, as a program runs it: the passes, present, clear.
void OursFrame(benchmark::State& state) {
  const auto scene = static_cast<Scene>(state.range(0));
  const auto cube = static_cast<std::int16_t>(bench::SlotOf(Model::Cube));
  const auto thing = static_cast<std::int16_t>(bench::SlotOf(Model::Thing));
  const auto knot = static_cast<std::int16_t>(bench::SlotOf(Model::Knot));
  const Vec3i cubeSpin = bench::SpinOf(Model::Cube);
  const Vec3i thingSpin = bench::SpinOf(Model::Thing);
  const Vec3i knotSpin = bench::SpinOf(Model::Knot);
  for (auto _ : state) {
    switch (scene) {
      case CubeScene:
        RenderObjectGouraud(cube, cubeSpin.x, cubeSpin.y, cubeSpin.z);
        break;
      case ThingScene:
        RenderObjectFlat(thing, thingSpin.x, thingSpin.y, thingSpin.z);
        break;
      case KnotScene:
        RenderObjectFlat(knot, knotSpin.x, knotSpin.y, knotSpin.z);
        break;
      default:
        RenderObjectGouraud(cube, cubeSpin.x, cubeSpin.y, cubeSpin.z);
        RenderObjectFlat(thing, thingSpin.x, thingSpin.y, thingSpin.z);
        break;
    }
    PresentBuffer(*backBuffer, videoMemory);
    ClearBuffer(0, *backBuffer);
    benchmark::ClobberMemory();
  }
  state.SetLabel(sceneNames[scene]);
}

// Our fills alone on the recorded triangles, with the present and the clear of a frame.
void OursRaster(benchmark::State& state) {
  const auto scene = static_cast<Scene>(state.range(0));
  const auto& frames = Recorded(scene);
  std::size_t k = 0;
  double triangles = 0;
  for (auto _ : state) {
    bench::Paint(frames[k], *backBuffer);
    PresentBuffer(*backBuffer, videoMemory);
    ClearBuffer(0, *backBuffer);
    benchmark::ClobberMemory();
    for (const auto& pass : frames[k]) triangles += static_cast<double>(pass.triangles.size());
    k = (k + 1) % frames.size();
  }
  state.counters["triangles"] = triangles / static_cast<double>(state.iterations());
  state.SetLabel(sceneNames[scene]);
}

// Our fixed cost of a frame: the present and the clear, no triangle painted.
void OursEmpty(benchmark::State& state) {
  for (auto _ : state) {
    PresentBuffer(*backBuffer, videoMemory);
    ClearBuffer(0, *backBuffer);
    benchmark::ClobberMemory();
  }
}

// The naive peer: every pixel of a triangle's bounding box, clipped to the frame, tested against
// the triangle's three edges, a Gouraud colour weighted by the pixel's distances to the edges.
// As anyone first writes a rasterizer; its edge pixels differ from ours.
void NaiveTriangle(const bench::Triangle& t, bool gouraud, Frame& frame) {
  const std::int64_t ax = t.x[0], ay = t.y[0], bx = t.x[1], by = t.y[1], cx = t.x[2], cy = t.y[2];
  const std::int64_t area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
  if (area == 0) return;
  const auto x0 = std::max<std::int64_t>(std::min({ax, bx, cx}), 0);
  const auto x1 = std::min<std::int64_t>(std::max({ax, bx, cx}), FrameWidth - 1);
  const auto y0 = std::max<std::int64_t>(std::min({ay, by, cy}), 0);
  const auto y1 = std::min<std::int64_t>(std::max({ay, by, cy}), FrameHeight - 1);
  for (std::int64_t y = y0; y <= y1; ++y) {
    for (std::int64_t x = x0; x <= x1; ++x) {
      const std::int64_t w0 = (bx - x) * (cy - y) - (by - y) * (cx - x);
      const std::int64_t w1 = (cx - x) * (ay - y) - (cy - y) * (ax - x);
      const std::int64_t w2 = (ax - x) * (by - y) - (ay - y) * (bx - x);
      const bool inside =
          area > 0 ? (w0 >= 0 && w1 >= 0 && w2 >= 0) : (w0 <= 0 && w1 <= 0 && w2 <= 0);
      if (!inside) continue;
      frame[static_cast<std::size_t>(y * FrameWidth + x)] =
          gouraud ? static_cast<std::uint8_t>((w0 * t.c[0] + w1 * t.c[1] + w2 * t.c[2]) / area)
                  : t.c[0];
    }
  }
}

// The naive peer on the recorded triangles, with the present and the clear of a frame.
void NaiveRaster(benchmark::State& state) {
  const auto scene = static_cast<Scene>(state.range(0));
  const auto& frames = Recorded(scene);
  std::size_t k = 0;
  for (auto _ : state) {
    for (const bench::Pass& pass : frames[k])
      for (const bench::Triangle& t : pass.triangles) NaiveTriangle(t, pass.gouraud, *backBuffer);
    PresentBuffer(*backBuffer, videoMemory);
    ClearBuffer(0, *backBuffer);
    benchmark::ClobberMemory();
    k = (k + 1) % frames.size();
  }
  state.SetLabel(sceneNames[scene]);
}

BENCHMARK(OursFrame)->DenseRange(0, SceneCount - 1);
BENCHMARK(OursRaster)->DenseRange(0, SceneCount - 1);
BENCHMARK(NaiveRaster)->DenseRange(0, SceneCount - 1);
BENCHMARK(OursEmpty);

#if FACETOR_BENCH_OSMESA

// One pass as Mesa draws it: pixel centres, colours widened from the palette.
struct MesaPass {
  bool smooth = false;
  std::vector<GLfloat> xy;
  std::vector<GLubyte> rgba;
};
using MesaFrame = std::vector<MesaPass>;

// The Mesa context, made once, drawing into a 320x200 RGBA buffer in host memory with row 0 at
// the top, orthographic in pixels, no depth buffer, no culling, no dithering.
struct Mesa {
  OSMesaContext context = nullptr;
  std::vector<GLubyte> buffer = std::vector<GLubyte>(FrameWidth * FrameHeight * 4);
  bool ready = false;
};

// The one Mesa context, made on first use.
Mesa& TheMesa() {
  static Mesa mesa;
  if (mesa.context != nullptr) return mesa;
  mesa.context = OSMesaCreateContextExt(OSMESA_RGBA, 0, 0, 0, nullptr);
  if (mesa.context == nullptr) return mesa;
  if (!OSMesaMakeCurrent(mesa.context, mesa.buffer.data(), GL_UNSIGNED_BYTE, FrameWidth,
                         FrameHeight))
    return mesa;
  OSMesaPixelStore(OSMESA_Y_UP, 0);
  glViewport(0, 0, FrameWidth, FrameHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, FrameWidth, FrameHeight, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DITHER);
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glClearColor(0, 0, 0, 1);
  mesa.ready = true;
  return mesa;
}

// A recorded frame in Mesa's terms; a face's corner (x, y) is the centre of pixel (x, y).
MesaFrame ToMesa(const bench::FrameRecord& frame) {
  MesaFrame result;
  for (const bench::Pass& pass : frame) {
    MesaPass mesaPass;
    mesaPass.smooth = pass.gouraud;
    for (const bench::Triangle& t : pass.triangles) {
      for (int k = 0; k < 3; ++k) {
        mesaPass.xy.push_back(static_cast<GLfloat>(t.x[k]) + 0.5f);
        mesaPass.xy.push_back(static_cast<GLfloat>(t.y[k]) + 0.5f);
        const int c = pass.gouraud ? t.c[k] : t.c[0];
        for (int i = 0; i < 3; ++i) mesaPass.rgba.push_back(platform::Widen(palette[c * 3 + i]));
        mesaPass.rgba.push_back(255);
      }
    }
    result.push_back(std::move(mesaPass));
  }
  return result;
}

// A whole turn of a scene in Mesa's terms.
const std::vector<MesaFrame>& MesaRecorded(Scene scene) {
  static std::array<std::vector<MesaFrame>, SceneCount> scenes;
  auto& frames = scenes[scene];
  if (frames.empty())
    for (const auto& frame : Recorded(scene)) frames.push_back(ToMesa(frame));
  return frames;
}

// Clears, draws one frame in painter's order and waits until it is in the host buffer.
void DrawWithMesa(const MesaFrame& frame) {
  glClear(GL_COLOR_BUFFER_BIT);
  for (const MesaPass& pass : frame) {
    if (pass.xy.empty()) continue;
    glShadeModel(pass.smooth ? GL_SMOOTH : GL_FLAT);
    glVertexPointer(2, GL_FLOAT, 0, pass.xy.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, pass.rgba.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(pass.xy.size() / 2));
  }
  glFinish();
}

// The share of pixels on which Mesa's frame shows the same palette colour as ours, over a few
// frames of the scene; the background is cleared to a colour neither paints.
double Agreement(Scene scene) {
  Mesa& mesa = TheMesa();
  const auto& frames = Recorded(scene);
  const auto& mesaFrames = MesaRecorded(scene);
  static Frame ours;
  long same = 0, total = 0;
  glClearColor(1, 0, 1, 1);
  for (std::size_t f = 0; f < frames.size(); f += 10) {
    ClearBuffer(255, ours);
    bench::Paint(frames[f], ours);
    DrawWithMesa(mesaFrames[f]);
    for (int p = 0; p < platform::FrameSize; ++p) {
      const GLubyte* rgba = &mesa.buffer[static_cast<std::size_t>(p) * 4];
      int index = -1;
      if (rgba[0] == 255 && rgba[1] == 0 && rgba[2] == 255) index = 255;
      for (int c = 0; c <= MaxShade && index < 0; ++c)
        if (rgba[0] == platform::Widen(palette[c * 3]) &&
            rgba[1] == platform::Widen(palette[c * 3 + 1]) &&
            rgba[2] == platform::Widen(palette[c * 3 + 2]))
          index = c;
      same += index == ours[static_cast<std::size_t>(p)];
      ++total;
    }
  }
  glClearColor(0, 0, 0, 1);
  return 100.0 * static_cast<double>(same) / static_cast<double>(total);
}

// Mesa's frame of a scene: clear, the same triangles in the same order, finish.
void MesaRaster(benchmark::State& state) {
  const auto scene = static_cast<Scene>(state.range(0));
  Mesa& mesa = TheMesa();
  if (!mesa.ready) {
    state.SkipWithError("OSMesa gave no context");
    return;
  }
  const double agreement = Agreement(scene);
  const auto& frames = MesaRecorded(scene);
  std::size_t k = 0;
  for (auto _ : state) {
    DrawWithMesa(frames[k]);
    benchmark::DoNotOptimize(mesa.buffer.data());
    k = (k + 1) % frames.size();
  }
  state.counters["agree_pct"] = agreement;
  state.SetLabel(std::string(sceneNames[scene]) + " " +
                 reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}
BENCHMARK(MesaRaster)->DenseRange(0, SceneCount - 1);

// Mesa's fixed cost of a frame: the clear and the finish, no triangle drawn.
void MesaEmpty(benchmark::State& state) {
  Mesa& mesa = TheMesa();
  if (!mesa.ready) {
    state.SkipWithError("OSMesa gave no context");
    return;
  }
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    benchmark::DoNotOptimize(mesa.buffer.data());
  }
}
BENCHMARK(MesaEmpty);

#endif

}  // namespace
