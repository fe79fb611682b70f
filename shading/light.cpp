#include "shading/light.h"

Vec3i lightVector;
#if FACETOR_VERTEX_NORMALS
Real lightLength;
#endif
Vec3i lightUnit;

void ComputeFaceNormals(Object3D&) {}
