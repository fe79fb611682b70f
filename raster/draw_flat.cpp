#include "raster/draw.h"

void DrawObjectFlat(Object3D&, Frame&) {}
