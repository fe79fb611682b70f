// The depth sort's exchanges found from bit masks, written once for every level: a level gives
// the masks of eight and of sixteen keys, Keys::Eight(list, pivot) and Keys::Sixteen(list,
// pivot), in its own way.
//
// The mask sort takes exactly the steps of the recursive partition-exchange sort, only in other
// code. A partition with pivot p pairs the k-th entry from the left whose key is >= p with the
// k-th entry from the right whose key is <= p, for as long as the left one lies before the right
// one; it never rescans what it has moved. So two bit masks of the range (keys >= p, keys <= p)
// give every exchange of a partition without a branch on each key, and the last pair, where
// the two scans meet, gives the bounds of the two parts. The parts are disjoint, so the order in
// which they are sorted changes nothing: a small stack of pending ranges replaces the recursion.
// Ranges of three and four entries take their order from tables that the recursive sort itself
// fills in at compile time: it only compares keys, so the comparisons decide its whole result.
// Two entries take it from their one comparison.
#pragma once

#include <cstdint>

#include "fast/level_namespace.h"
#include "object/object.h"
#include "shading/sort.h"

namespace fast::FACETOR_LEVEL {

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

// The two masks of up to sixteen keys: bit t of ge set when key t >= pivot, of le when key t <=
// pivot.
struct Masks {
  unsigned ge, le;
};

// The masks of the last 1..16 entries, first to last, of a range that starts at lo; only entries
// of the range are read.
template <typename Keys>
inline Masks MasksOfTail(const DrawEntry* list, int lo, int first, int last, std::int16_t pivot) {
  const int count = last - first + 1;
  if (last - 15 >= lo) {
    const Masks m = Keys::Sixteen(list + last - 15, pivot);
    return {m.ge >> (16 - count), m.le >> (16 - count)};
  }
  // A range of fewer than sixteen entries: eight from its start, eight up to its end.
  if (count >= 8) {
    const Masks a = Keys::Eight(list + first, pivot);
    const Masks b = Keys::Eight(list + last - 7, pivot);
    return {a.ge | b.ge << (count - 8), a.le | b.le << (count - 8)};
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
  // Chosen by masks: which case holds is as hard to foresee as the keys, and a branch on it
  // would be mispredicted half the time.
  const int between = -static_cast<int>((nextLeft < lastRight) & (nextRight > lastLeft));
  const int crossed = -static_cast<int>(nextLeft >= lastRight);
  const int same = nextLeft == nextRight;
  const int outside = (lastRight & crossed) | ((lastLeft + 1) & ~crossed);
  i = ((nextLeft + same) & between) | (outside & ~between);
  j = ((nextRight - same) & between) | ((outside - 1) & ~between);
}

// Exchanges entries left and right.
inline void Exchange(DrawEntry* list, int left, int right) {
  const DrawEntry swap = list[left];
  list[left] = list[right];
  list[right] = swap;
}

// The place of the lowest set bit of x, which is not 0.
inline int Lowest(std::uint64_t x) {
  return __builtin_ctzll(x);
}

// The 64 bits of x in reverse order.
inline std::uint64_t Reversed(std::uint64_t x) {
  x = __builtin_bswap64(x);
  x = (x >> 4 & 0x0f0f0f0f0f0f0f0f) | (x & 0x0f0f0f0f0f0f0f0f) << 4;
  x = (x >> 2 & 0x3333333333333333) | (x & 0x3333333333333333) << 2;
  return (x >> 1 & 0x5555555555555555) | (x & 0x5555555555555555) << 1;
}

// Partitions entries lo..hi (at least five) as the recursive sort does and gives the bounds
// where its scans stopped: afterwards lo..j and i..hi remain to be sorted.
template <typename Keys>
inline void Partition(DrawEntry* list, int lo, int hi, int& i, int& j) {
  const std::int16_t pivot = list[(lo + hi) / 2].depth;
  const int n = hi - lo + 1;
  // Bit t of word w stands for entry lo + 64 w + t.
  constexpr int MaxWords = (MaxFaces + 63) / 64;
  std::uint64_t ge[MaxWords + 1];
  std::uint64_t leWords[MaxWords + 1];
  std::uint64_t* const le = leWords + 1;
  // Sixteen at a time while more remain, then the last 1..16.
  std::uint64_t g = 0, l = 0;
  int c = 0;
  for (; n - c > 16; c += 16) {
    const Masks m = Keys::Sixteen(list + lo + c, pivot);
    g |= std::uint64_t{m.ge} << (c & 63);
    l |= std::uint64_t{m.le} << (c & 63);
    if ((c & 63) == 48) {
      ge[c >> 6] = g;
      le[c >> 6] = l;
      g = l = 0;
    }
  }
  const Masks m = MasksOfTail<Keys>(list, lo, lo + c, hi, pivot);
  g |= std::uint64_t{m.ge} << (c & 63);
  l |= std::uint64_t{m.le} << (c & 63);

  // The right scan runs down the entries, so le is read from its top: turned round, its lowest
  // bit stands for entry hi, and both scans step with the lowest set bit of a word.
  int lastLeft = lo - 1, lastRight = hi + 1;
  int nextLeft, nextRight;
  if (n < 64) {
    // One word each. A set bit for entry hi + 1 in ge, and one for entry lo - 1 in the turned
    // le, end the pairing where a scan would run out.
    g |= std::uint64_t{1} << n;
    std::uint64_t r = Reversed(l) >> (64 - n) | std::uint64_t{1} << n;
    for (;;) {
      nextLeft = lo + Lowest(g);
      nextRight = hi - Lowest(r);
      if (nextLeft >= nextRight) break;
      Exchange(list, nextLeft, nextRight);
      lastLeft = nextLeft;
      lastRight = nextRight;
      g &= g - 1;
      r &= r - 1;
    }
  } else {
    const int words = (n + 63) / 64;
    ge[c >> 6] = g;
    le[c >> 6] = l;
    le[-1] = 0;
    // Word w of the turned le: bit t for entry hi - 64 w - t, taken from the 64 bits of le that
    // start at bit n - 64 - 64 w (below entry lo, nothing).
    std::uint64_t turned[MaxWords + 1];
    for (int w = 0; w < words; ++w) {
      const int start = n - 64 - 64 * w;
      const int q = start >> 6, b = start & 63;
      const std::uint64_t window = start < 0 ? le[0] << -start
                                   : b == 0  ? le[q]
                                             : le[q] >> b | le[q + 1] << (64 - b);
      turned[w] = Reversed(window);
    }
    // A set bit past the last word of ge, and one for entry lo - 1 in the turned le, end the
    // pairing where a scan would run out.
    ge[words] = 1;
    turned[words] = 0;
    turned[n >> 6] |= std::uint64_t{1} << (n & 63);
    int left = 0, right = 0;
    g = ge[0];
    std::uint64_t r = turned[0];
    for (;;) {
      while (g == 0) g = ge[++left];
      while (r == 0) r = turned[++right];
      nextLeft = lo + 64 * left + Lowest(g);
      nextRight = hi - 64 * right - Lowest(r);
      if (nextLeft >= nextRight) break;
      Exchange(list, nextLeft, nextRight);
      lastLeft = nextLeft;
      lastRight = nextRight;
      g &= g - 1;
      r &= r - 1;
    }
  }
  Meet(lastLeft, lastRight, nextLeft, nextRight, i, j);
}

// Sorts entries lo..hi (counted from 0) of the list, as SortRange does.
template <typename Keys>
void SortWithMasks(DrawEntry* list, int lo, int hi) {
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
      Partition<Keys>(list, lo, hi, i, j);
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

}  // namespace fast::FACETOR_LEVEL
