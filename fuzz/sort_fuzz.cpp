// The depth sort on arbitrary draw lists: the fast sort and the plain recursive one must leave
// the whole list the same, every entry in the same place.
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/fill_check.h"
#include "fuzz/support.h"
#include "shading/sort.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Values in(data, size);
  using List = Array<DrawEntry, 1, MaxFaces>;
  static auto fast = std::make_unique<List>();
  static auto plain = std::make_unique<List>();
  // Where the range starts, and whether its keys keep few bits, so that ties are common.
  const int lo = 1 + static_cast<std::uint16_t>(in.Next()) % MaxFaces;
  const std::uint8_t mode = in.Byte();
  const int bits = 1 + mode % 16;
  int hi = lo - 1;
  for (int n = 1; n <= MaxFaces; ++n) {
    const bool inRange = n >= lo && n - lo < static_cast<int>(size / 2) - 1;
    const std::int16_t key = inRange ? in.Next() : static_cast<std::int16_t>(n);
    (*fast)[n] = {static_cast<std::int16_t>(n), static_cast<std::int16_t>(key >> (16 - bits))};
    if (inRange) hi = n;
  }
  *plain = *fast;
  SortDrawList(static_cast<std::int16_t>(lo), static_cast<std::int16_t>(hi), *fast);
  SortDrawListRecursive(static_cast<std::int16_t>(lo), static_cast<std::int16_t>(hi), *plain);
  if (std::memcmp(fast.get(), plain.get(), sizeof(List)) != 0)
    Finding("the fast sort leaves the list otherwise than the recursive one");
  return 0;
}
