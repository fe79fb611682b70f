#include "shading/sort.h"

#include "fast/kernels.h"
#include "runtime/checked.h"

// Sorts entries lo..hi of the list by ascending depth, the nearest face first; an empty range
// (hi < lo, as when no face is visible) reads and changes nothing.
void SortDrawList(std::int16_t lo, std::int16_t hi, Array<DrawEntry, 1, MaxFaces>& list) {
  if (hi < lo) return;
  // Both ends are read by the first pass, so checking them once covers every later access.
  CheckRange(lo, 1, MaxFaces);
  CheckRange(hi, 1, MaxFaces);
  if (const auto fast = fast::ChosenKernels().sortDrawList) return fast(list.items, lo - 1, hi - 1);
  SortRange(list.items, lo - 1, hi - 1);
}
