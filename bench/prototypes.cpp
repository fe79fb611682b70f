#include "bench/prototypes.h"

#include <array>

#include "runtime/checked.h"
#include "runtime/real.h"
#include "runtime/round.h"
#include "shading/light.h"

namespace bench {

// Vertex normals from a vertex-to-face table, one pass over the faces instead of one per vertex.
void ComputeVertexNormalsByAdjacency(Object3D& object) {
  const Extended light = lightLength;
  const int pointCount = object.pointCount;
  const int faceCount = object.faceCount;

  // Each vertex's faces in ascending order, a face that names the vertex twice listed once;
  // indices outside 1..pointCount belong to no vertex, as in the engine's comparison.
  static std::array<int, MaxPoints + 2> first;
  static std::array<std::int16_t, 3 * MaxFaces> list;
  first.fill(0);
  const auto each = [&](const Face& face, auto&& use) {
    const int a = face.vertex[1], b = face.vertex[2], c = face.vertex[3];
    if (a >= 1 && a <= pointCount) use(a);
    if (b != a && b >= 1 && b <= pointCount) use(b);
    if (c != a && c != b && c >= 1 && c <= pointCount) use(c);
  };
  for (int f = 1; f <= faceCount; ++f) each(object.faces[f], [&](int v) { ++first[v + 1]; });
  for (int v = 1; v <= pointCount; ++v) first[v + 1] += first[v];
  std::array<int, MaxPoints + 2> next = first;
  for (int f = 1; f <= faceCount; ++f)
    each(object.faces[f], [&](int v) { list[next[v]++] = static_cast<std::int16_t>(f); });

  for (int v = 1; v <= pointCount; ++v) {
    Real sx = 0, sy = 0, sz = 0, count = 0;
    for (int k = first[v]; k < first[v + 1]; ++k) {
      const Face& face = object.faces[list[k]];
      sx = sx + face.normal.x;
      sy = sy + face.normal.y;
      sz = sz + face.normal.z;
      count = count + 1;
    }
    if (!(static_cast<Extended>(count) > 0)) continue;
    const Real ax = sx / count;
    const Real ay = sy / count;
    const Real az = sz / count;
    Real len = Sqrt((ax * ax + ay * ay) + az * az);
    if (static_cast<Extended>(len) == 0) len = 1.0L;
    const Extended scale = len * light;
    Vec3i& normal = object.vertexNormals[v];
    normal.x = Range16(Round(ax / scale * 32));
    normal.y = Range16(Round(ay / scale * 32));
    normal.z = Range16(Round(az / scale * 32));
  }
}

// Whether the object's vertex normals equal the expected ones for every point.
bool SameVertexNormals(const Array<Vec3i, 1, MaxPoints>& expected, const Object3D& object) {
  for (int v = 1; v <= MaxPoints; ++v) {
    const Vec3i a = expected[v], b = object.vertexNormals[v];
    if (a.x != b.x || a.y != b.y || a.z != b.z) return false;
  }
  return true;
}

}  // namespace bench
