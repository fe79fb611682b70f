#include "geometry/transform.h"

Vec3i eyeOffset;

void TransformObject(Object3D&) {}
void ProjectObject(Object3D&) {}
