#include "shading/classify.h"

std::int16_t visibleCount;

void ClassifyFaces(Object3D&) { visibleCount = 0; }
