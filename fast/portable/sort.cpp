// The depth sort's mask sort at the portable level: the masks found key by key.
#define FACETOR_LEVEL portable
#include "fast/portable/mask_sort.h"
#include "fast/portable/portable.h"

namespace fast::portable {

namespace {

// The masks of eight and of sixteen keys, one key at a time.
struct KeyByKey {
  static Masks Eight(const DrawEntry* list, std::int16_t pivot) {
    unsigned ge = 0, le = 0;
    for (int t = 0; t < 8; ++t) {
      ge |= static_cast<unsigned>(list[t].depth >= pivot) << t;
      le |= static_cast<unsigned>(list[t].depth <= pivot) << t;
    }
    return {ge, le};
  }
  static Masks Sixteen(const DrawEntry* list, std::int16_t pivot) {
    const Masks low = Eight(list, pivot);
    const Masks high = Eight(list + 8, pivot);
    return {low.ge | high.ge << 8, low.le | high.le << 8};
  }
};

}  // namespace

void SortDrawList(DrawEntry* list, int lo, int hi) {
  SortWithMasks<KeyByKey>(list, lo, hi);
}

}  // namespace fast::portable
