#include "shading/vertex_normals.h"

#include "runtime/checked.h"
#include "runtime/real.h"
#include "runtime/round.h"
#include "shading/light.h"

namespace {

// Each vertex's faces in ascending order, gathered once: the faces of vertex v are
// faceList[listStart[v]] .. faceList[listStart[v + 1] - 1].
Array<int, 1, MaxPoints + 1> listStart;
Array<std::int16_t, 1, 3 * MaxFaces> faceList;

// Calls use(v) once for each vertex the face names, in the order it names them. Indices are
// only compared with the vertex numbers, so one outside 1..pointCount belongs to no vertex, and
// a face that names a vertex twice counts once for it.
template <typename Use>
inline void ForEachVertex(const Face& face, int pointCount, Use use) {
  const int a = face.vertex[1], b = face.vertex[2], c = face.vertex[3];
  if (a >= 1 && a <= pointCount) use(a);
  if (b != a && b >= 1 && b <= pointCount) use(b);
  if (c != a && c != b && c >= 1 && c <= pointCount) use(c);
}

// Fills listStart and faceList for the object's faces: counted, then placed.
void GatherFaces(const Object3D& object) {
  const int pointCount = object.pointCount;
  const int faceCount = object.faceCount;
  for (int v = 1; v <= pointCount + 1; ++v) listStart[v] = 0;
  for (int f = 1; f <= faceCount; ++f)
    ForEachVertex(object.faces[f], pointCount, [](int v) { ++listStart[v + 1]; });
  listStart[1] = 1;
  for (int v = 2; v <= pointCount + 1; ++v) listStart[v] += listStart[v - 1];
  // Placing moves each vertex's start on by its faces, so afterwards listStart[v] is where
  // vertex v + 1 begins; shifting back by one vertex restores it.
  for (int f = 1; f <= faceCount; ++f)
    ForEachVertex(object.faces[f], pointCount,
                  [f](int v) { faceList[listStart[v]++] = static_cast<std::int16_t>(f); });
  for (int v = pointCount + 1; v >= 2; --v) listStart[v] = listStart[v - 1];
  listStart[1] = 1;
}

}  // namespace

void ComputeVertexNormals(Object3D& object) {
  if (object.pointCount < 1) return;
  GatherFaces(object);
  const Extended light = lightLength;
  const int pointCount = object.pointCount;
  for (int v = 1; v <= pointCount; ++v) {
    // The faces in ascending order, as a walk over all faces meets them, so every sum is
    // rounded exactly as there.
    Real sx = 0, sy = 0, sz = 0, count = 0;
    for (int k = listStart[v]; k < listStart[v + 1]; ++k) {
      const Face& face = object.faces[faceList[k]];
      sx = sx + face.normal.x;
      sy = sy + face.normal.y;
      sz = sz + face.normal.z;
      count = count + 1;
    }
    // A vertex no face uses keeps its entry.
    if (!(static_cast<Extended>(count) > 0)) continue;
    const Real ax = sx / count;
    const Real ay = sy / count;
    const Real az = sz / count;
    Real len = Sqrt((ax * ax + ay * ay) + az * az);
    // Normals that cancel leave a zero average; any length then gives (0, 0, 0).
    if (static_cast<Extended>(len) == 0) len = 1;
    const Extended scale = len * light;
    Vec3i& normal = object.vertexNormals[v];
    normal.x = Range16(Round(ax / scale * MaxShade));
    normal.y = Range16(Round(ay / scale * MaxShade));
    normal.z = Range16(Round(az / scale * MaxShade));
  }
}
