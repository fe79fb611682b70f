#include "shading/sort.h"

#include "runtime/checked.h"

namespace {

// Sorts entries lo..hi (counted from 0) of a range whose bounds are known to lie in the list;
// the two scans stop at a key equal to the pivot, so they never leave lo..hi.
void SortRange(DrawEntry* list, int lo, int hi) {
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

}  // namespace

void SortDrawList(std::int16_t lo, std::int16_t hi, Array<DrawEntry, 1, MaxFaces>& list) {
  if (hi < lo) return;
  // Both ends are read by the first pass, so checking them once covers every later access.
  CheckRange(lo, 1, MaxFaces);
  CheckRange(hi, 1, MaxFaces);
  SortRange(list.items, lo - 1, hi - 1);
}
