#include "shading/sort.h"

#include <bit>

#include "runtime/checked.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

// The fast sort takes exactly the steps of the recursive partition-exchange sort, only in other
// code. A partition with pivot p pairs the k-th entry from the left whose key is >= p with the
// k-th entry from the right whose key is <= p, for as long as the left one lies before the right
// one; it never rescans what it has moved. So two bit masks of the range (keys >= p, keys <= p)
// give every exchange of a partition without a data-dependent branch, and the last pair, where
// the two scans meet, gives the bounds of the two parts. The parts are disjoint, so the order in
// which they are sorted changes nothing: a small stack of pending ranges replaces the recursion.
// Ranges of two to four entries take their order from tables that the recursive sort itself
// fills in at compile time: it only compares keys, so the comparisons decide its whole result.

namespace {

// Sorts entries lo..hi (counted from 0) of a range whose bounds are known to lie in the list;
// the two scans stop at a key equal to the pivot, so they never leave lo..hi.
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

// How two keys compare, in two bits: 1 if a < b, 2 if a > b, 0 if equal.
constexpr unsigned Compare(int a, int b) {
  return static_cast<unsigned>(a < b) | static_cast<unsigned>(a > b) << 1;
}

// The comparisons of every pair of the first n keys, two bits a pair.
constexpr unsigned Pattern(const DrawEntry* list, int n) {
  unsigned pattern = 0;
  int shift = 0;
  for (int a = 0; a < n; ++a)
    for (int b = a + 1; b < n; ++b, shift += 2)
      pattern |= Compare(list[a].depth, list[b].depth) << shift;
  return pattern;
}

// For each pattern of three and of four keys, where the sort takes each entry from: two bits a
// place, the first place lowest.
struct SmallOrders {
  std::uint8_t three[1 << 6];
  std::uint8_t four[1 << 12];
};

// Runs the recursive sort on every arrangement of n keys drawn from 0..n-1, which shows every
// pattern of n keys.
constexpr void FillOrders(std::uint8_t* orders, int n) {
  int arrangements = 1;
  for (int k = 0; k < n; ++k) arrangements *= n;
  for (int a = 0; a < arrangements; ++a) {
    DrawEntry list[4]{};
    for (int k = 0, rest = a; k < n; ++k, rest /= n)
      list[k] = {static_cast<std::int16_t>(k), static_cast<std::int16_t>(rest % n)};
    const unsigned pattern = Pattern(list, n);
    SortRange(list, 0, n - 1);
    unsigned order = 0;
    for (int k = 0; k < n; ++k) order |= static_cast<unsigned>(list[k].face) << (2 * k);
    orders[pattern] = static_cast<std::uint8_t>(order);
  }
}

constexpr SmallOrders MakeSmallOrders() {
  SmallOrders orders{};
  FillOrders(orders.three, 3);
  FillOrders(orders.four, 4);
  return orders;
}

constexpr SmallOrders smallOrders = MakeSmallOrders();

// Sorts the n = 2, 3 or 4 entries from list on.
inline void SortSmall(DrawEntry* list, int n) {
  if (n == 2) {
    // The pivot is the first key; the entries change places unless the second key is greater.
    const DrawEntry a = list[0];
    const DrawEntry b = list[1];
    const bool exchange = b.depth <= a.depth;
    list[0] = exchange ? b : a;
    list[1] = exchange ? a : b;
    return;
  }
  const unsigned order =
      n == 3 ? smallOrders.three[Pattern(list, 3)] : smallOrders.four[Pattern(list, 4)];
  const DrawEntry was[4] = {list[0], list[1], list[2], n == 4 ? list[3] : list[2]};
  for (int k = 0; k < n; ++k) list[k] = was[(order >> (2 * k)) & 3];
}

// The two masks of eight keys: bit t of ge set when key t >= pivot, of le when key t <= pivot.
struct EightMasks {
  unsigned ge, le;
};

// The masks of the eight entries from list on.
inline EightMasks MasksOfEight(const DrawEntry* list, std::int16_t pivot) {
#if defined(__x86_64__)
  const __m128i p = _mm_set1_epi16(pivot);
  // Each entry is one 32-bit lane with its key in the high half.
  const __m128i a = _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(list)), 16);
  const __m128i b = _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(list + 4)), 16);
  const __m128i keys = _mm_packs_epi32(a, b);
  const auto less = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_packs_epi16(_mm_cmplt_epi16(keys, p), _mm_cmpgt_epi16(keys, p))));
  return {~less & 0xff, ~less >> 8 & 0xff};
#else
  unsigned ge = 0, le = 0;
  for (int t = 0; t < 8; ++t) {
    ge |= static_cast<unsigned>(list[t].depth >= pivot) << t;
    le |= static_cast<unsigned>(list[t].depth <= pivot) << t;
  }
  return {ge, le};
#endif
}

// The masks of the last 1..8 entries, first to last, of a range that starts at lo; only entries
// of the range are read.
inline EightMasks MasksOfTail(const DrawEntry* list, int lo, int first, int last,
                              std::int16_t pivot) {
  const int count = last - first + 1;
  if (last - 7 >= lo) {
    const EightMasks m = MasksOfEight(list + last - 7, pivot);
    return {m.ge >> (8 - count), m.le >> (8 - count)};
  }
  unsigned ge = 0, le = 0;
  for (int t = 0; t < 8; ++t) {
    const std::int16_t key = list[t < count ? first + t : last].depth;
    ge |= static_cast<unsigned>(t < count && key >= pivot) << t;
    le |= static_cast<unsigned>(t < count && key <= pivot) << t;
  }
  return {ge, le};
}

// Where the scans of a partition meet, from the last pair exchanged (before the first, the ends
// just outside the range) and the next pair, which lies the wrong way round: both scans stop at
// the next pair when it lies between the last one; the left scan stops at the last right entry
// when no key >= p is left before it; the right scan at the last left entry when no key <= p is
// left after it. An entry met by both scans stays in place.
inline void Meet(int lastLeft, int lastRight, int nextLeft, int nextRight, int& i, int& j) {
  const bool between = nextLeft < lastRight && nextRight > lastLeft;
  const bool same = nextLeft == nextRight;
  const int left = between ? nextLeft + same : nextLeft >= lastRight ? lastRight : lastLeft + 1;
  i = left;
  j = between ? nextRight - same : left - 1;
}

// Exchanges entries nextLeft and nextRight.
inline void Exchange(DrawEntry* list, int left, int right) {
  const DrawEntry swap = list[left];
  list[left] = list[right];
  list[right] = swap;
}

// Partitions entries lo..hi (at least five) as the recursive sort does and gives the bounds
// where its scans stopped: afterwards lo..j and i..hi remain to be sorted.
inline void Partition(DrawEntry* list, int lo, int hi, int& i, int& j) {
  const std::int16_t pivot = list[(lo + hi) / 2].depth;
  const int n = hi - lo + 1;
  // Bit t of word w stands for entry lo + 64 w + t.
  constexpr int MaxWords = (MaxFaces + 63) / 64;
  std::uint64_t ge[MaxWords + 1];
  std::uint64_t leWords[MaxWords + 1];
  std::uint64_t* const le = leWords + 1;
  const int whole = (n - 1) / 8;
  std::uint64_t g = 0, l = 0;
  int c = 0;
  for (; c < whole; ++c) {
    const EightMasks m = MasksOfEight(list + lo + 8 * c, pivot);
    g |= std::uint64_t{m.ge} << (8 * (c & 7));
    l |= std::uint64_t{m.le} << (8 * (c & 7));
    if ((c & 7) == 7) {
      ge[c >> 3] = g;
      le[c >> 3] = l;
      g = l = 0;
    }
  }
  const EightMasks m = MasksOfTail(list, lo, lo + 8 * c, hi, pivot);
  g |= std::uint64_t{m.ge} << (8 * (c & 7));
  l |= std::uint64_t{m.le} << (8 * (c & 7));

  int lastLeft = lo - 1, lastRight = hi + 1;
  int nextLeft, nextRight;
  if (n < 64) {
    // One word each. A set bit for entry hi + 1 in ge, and one for entry lo - 1 in le (shifted
    // up by one for it), end the pairing where a scan would run out.
    g |= std::uint64_t{1} << n;
    l = l << 1 | 1;
    for (;;) {
      const int top = 63 - std::countl_zero(l);
      nextLeft = lo + std::countr_zero(g);
      nextRight = lo - 1 + top;
      if (nextLeft >= nextRight) break;
      Exchange(list, nextLeft, nextRight);
      lastLeft = nextLeft;
      lastRight = nextRight;
      g &= g - 1;
      l ^= std::uint64_t{1} << top;
    }
  } else {
    // A set bit past the last word of ge, and one below the first word of le, end the pairing
    // where a scan would run out.
    const int words = (n + 63) / 64;
    ge[c >> 3] = g;
    le[c >> 3] = l;
    ge[words] = 1;
    le[-1] = std::uint64_t{1} << 63;
    int left = 0, right = words - 1;
    g = ge[0];
    l = le[right];
    for (;;) {
      while (g == 0) g = ge[++left];
      while (l == 0) l = le[--right];
      const int top = 63 - std::countl_zero(l);
      nextLeft = lo + 64 * left + std::countr_zero(g);
      nextRight = lo + 64 * right + top;
      if (nextLeft >= nextRight) break;
      Exchange(list, nextLeft, nextRight);
      lastLeft = nextLeft;
      lastRight = nextRight;
      g &= g - 1;
      l ^= std::uint64_t{1} << top;
    }
  }
  Meet(lastLeft, lastRight, nextLeft, nextRight, i, j);
}

// Sorts entries lo..hi (counted from 0) of the list, as SortRange does.
void SortFast(DrawEntry* list, int lo, int hi) {
  // The larger part waits on the stack and the smaller goes first, so at most log2(MaxFaces)
  // ranges ever wait.
  struct Pending {
    int lo, hi;
  } stack[16];
  int waiting = 0;
  for (;;) {
    const int n = hi - lo + 1;
    if (n >= 5) {
      int i, j;
      Partition(list, lo, hi, i, j);
      const bool sortLeft = lo < j;
      const bool sortRight = i < hi;
      if (sortLeft && sortRight) {
        if (j - lo > hi - i) {
          stack[waiting++] = {lo, j};
          lo = i;
        } else {
          stack[waiting++] = {i, hi};
          hi = j;
        }
        continue;
      }
      if (sortLeft) {
        hi = j;
        continue;
      }
      if (sortRight) {
        lo = i;
        continue;
      }
    } else if (n >= 2) {
      SortSmall(list + lo, n);
    }
    if (waiting == 0) return;
    --waiting;
    lo = stack[waiting].lo;
    hi = stack[waiting].hi;
  }
}

}  // namespace

void SortDrawList(std::int16_t lo, std::int16_t hi, Array<DrawEntry, 1, MaxFaces>& list) {
  if (hi < lo) return;
  // Both ends are read by the first pass, so checking them once covers every later access.
  CheckRange(lo, 1, MaxFaces);
  CheckRange(hi, 1, MaxFaces);
  SortFast(list.items, lo - 1, hi - 1);
}

void SortDrawListRecursive(std::int16_t lo, std::int16_t hi, Array<DrawEntry, 1, MaxFaces>& list) {
  if (hi < lo) return;
  CheckRange(lo, 1, MaxFaces);
  CheckRange(hi, 1, MaxFaces);
  SortRange(list.items, lo - 1, hi - 1);
}
