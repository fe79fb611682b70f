#include "raster/gouraud_fill.h"

Array<std::uint16_t, 0, 319> spanTable;

void BuildSpanTable() {}
void DrawGouraudTriangle(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t,
                         std::int16_t, std::int16_t, std::int16_t, std::int16_t, Frame&) {}
