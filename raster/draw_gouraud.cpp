#include "raster/draw.h"

void DrawObjectGouraud(Object3D&, Frame&) {}
