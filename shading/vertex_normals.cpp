#include "shading/vertex_normals.h"

void ComputeVertexNormals(Object3D&) {}
