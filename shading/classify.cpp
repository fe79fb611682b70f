#include "shading/classify.h"

#include "fast/kernels.h"
#include "runtime/checked.h"
#include "shading/light.h"

std::int16_t visibleCount;

namespace {
// The shade level of a rotated normal: its dot product with the light, clamped to 0..MaxShade.
inline std::int16_t ShadeOf(const Vec3i& n, const Vec3i& light) {
  const std::int16_t d =
      Add16(Add16(Mul16(n.x, light.x), Mul16(n.y, light.y)), Mul16(n.z, light.z));
  if (d < 0) return 0;
  if (d > MaxShade) return MaxShade;
  return d;
}
}  // namespace

// Classifies face f with every index and value checked: corners, depth and flag, and for a
// visible face its draw-list entry after visibleCount and its shades. Every stop of the stage
// comes from here, and the README's table of bad input names the lines of the depth sum and of
// the screen area below: the checks keep their lines.
void ClassifyFace(Object3D& object, int f, const Vec3i& light) {
#if FACETOR_VERTEX_NORMALS
  const int pointCount = object.pointCount;
#endif

  Face& face = object.faces[f];
  const int i1 = face.vertex[1];
  const int i2 = face.vertex[2];
  const int i3 = face.vertex[3];

  std::int16_t s = 0;
  s = Add16(s, object.rotated[i1].z);
  face.corners[1] = object.screen[i1];
  s = Add16(s, object.rotated[i2].z);
  face.corners[2] = object.screen[i2];
  s = Add16(s, object.rotated[i3].z);
  face.corners[3] = object.screen[i3];
  face.depth = static_cast<std::int16_t>(s / 3);  // truncates toward zero

  // Twice the signed screen area: positive when the corners run clockwise (y grows down).
  const ScreenPoint p1 = face.corners[1];
  const ScreenPoint p2 = face.corners[2];
  const ScreenPoint p3 = face.corners[3];
  const std::int16_t a = Sub16(p1.y, p2.y);
  const std::int16_t b = Sub16(p3.x, p2.x);
  const std::int16_t c = Sub16(p1.x, p2.x);
  const std::int16_t d = Sub16(p3.y, p2.y);
  const std::int16_t t = Sub16(Mul16(a, b), Mul16(c, d));
  if (t <= 0) {
    face.hidden = 1;
    return;
  }

  visibleCount = static_cast<std::int16_t>(visibleCount + 1);
  DrawEntry& entry = object.drawList[visibleCount];
  entry.depth = face.depth;
  entry.face = static_cast<std::int16_t>(f);

  face.shade = ShadeOf(face.rotatedNormal, light);

#if FACETOR_VERTEX_NORMALS
  // Only vertices of the object itself are shaded; each value depends on the vertex alone,
  // so a vertex the face names twice, or one shared with another face, gets the same value.
  for (const int v : {i1, i2, i3})
    if (v <= pointCount) object.vertexShades[v] = ShadeOf(object.rotatedVertexNormals[v], light);
#endif

  face.hidden = 0;
}

// Builds this frame's draw list of visible faces and their shade levels, face by face in
// increasing order; a level that takes the stage (fast/kernels.h) hands every face whose values
// could leave 16 bits, or that names a vertex beyond the object's, to ClassifyFace.
void ClassifyFaces(Object3D& object) {
  const Vec3i light = lightUnit;
  if (const auto fast = fast::ChosenKernels().classifyFaces) return fast(object, light);

  visibleCount = 0;
  const int faceCount = object.faceCount;
  for (int f = 1; f <= faceCount; ++f) ClassifyFace(object, f, light);
}
