#include "shading/sort.h"

void SortDrawList(std::int16_t, std::int16_t, Array<DrawEntry, 1, MaxFaces>&) {}
