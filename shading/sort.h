// The depth sort of a draw list.
#pragma once

#include <cstdint>

#include "object/object.h"

// Sorts entries lo..hi of the list by ascending depth, the nearest face first.
void SortDrawList(std::int16_t lo, std::int16_t hi, Array<DrawEntry, 1, MaxFaces>& list);

// Sorts entries lo..hi (counted from 0) of a range whose bounds lie in the list: a recursive
// partition-exchange sort with the middle entry's key as the pivot, whose exact steps decide the
// order of entries with equal keys, and so which of two faces at the same depth is painted last.
// The two scans stop at a key equal to the pivot, so they never leave lo..hi. Here in the header
// because the fast ways (fast/) take the order of a few entries from tables that it fills at
// compile time.
constexpr void SortRange(DrawEntry* list, int lo, int hi) {
  int i = lo;
  int j = hi;
  // Counted from 1 or from 0, (lo + hi) / 2 names the same middle entry.
  const std::int16_t pivot = list[(lo + hi) / 2].depth;
  do {
    while (list[i].depth < pivot) ++i;
    while (list[j].depth > pivot) --j;
    if (i <= j) {
      const DrawEntry swap = list[i];
      list[i] = list[j];
      list[j] = swap;
      ++i;
      --j;
    }
  } while (i <= j);
  if (lo < j) SortRange(list, lo, j);
  if (i < hi) SortRange(list, i, hi);
}
