// The depth sort of a draw list.
#pragma once

#include <cstdint>

#include "object/object.h"

// Sorts entries lo..hi of the list by ascending depth, the nearest face first.
void SortDrawList(std::int16_t lo, std::int16_t hi, Array<DrawEntry, 1, MaxFaces>& list);

// The same sort in its plain recursive form, the reference the one above is checked against.
void SortDrawListRecursive(std::int16_t lo, std::int16_t hi, Array<DrawEntry, 1, MaxFaces>& list);
