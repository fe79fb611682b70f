#include "shading/vertex_normals.h"

#include "runtime/checked.h"
#include "runtime/real.h"
#include "runtime/round.h"
#include "shading/light.h"

void ComputeVertexNormals(Object3D& object) {
  const Extended light = lightLength;
  const int pointCount = object.pointCount;
  const int faceCount = object.faceCount;
  for (int v = 1; v <= pointCount; ++v) {
    Real sx = 0, sy = 0, sz = 0, count = 0;
    for (int f = 1; f <= faceCount; ++f) {
      const Face& face = object.faces[f];
      // Indices are only compared here, so one outside the record simply matches nothing, and
      // a face that names the vertex twice counts once.
      if (face.vertex[1] != v && face.vertex[2] != v && face.vertex[3] != v) continue;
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
    normal.x = Range16(Round(ax / scale * 32));
    normal.y = Range16(Round(ay / scale * 32));
    normal.z = Range16(Round(az / scale * 32));
  }
}
