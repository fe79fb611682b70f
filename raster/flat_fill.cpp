#include "raster/flat_fill.h"

void DrawFlatTriangle(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t,
                      std::int16_t, std::int16_t, Frame&) {}
