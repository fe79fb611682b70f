// The depth sort on arbitrary draw lists: every level with a sort of its own must leave the whole
// list as plain's recursive sort does, every entry in the same place.
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/fill_check.h"
#include "fuzz/support.h"
#include "shading/sort.h"
#include "tests/support/levels.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Values in(data, size);
  using List = Array<DrawEntry, 1, MaxFaces>;
  static auto source = std::make_unique<List>();
  static auto plain = std::make_unique<List>();
  static auto sorted = std::make_unique<List>();
  // Where the range starts, and whether its keys keep few bits, so that ties are common.
  const int lo = 1 + static_cast<std::uint16_t>(in.Next()) % MaxFaces;
  const std::uint8_t mode = in.Byte();
  const int bits = 1 + mode % 16;
  int hi = lo - 1;
  for (int n = 1; n <= MaxFaces; ++n) {
    const bool inRange = n >= lo && n - lo < static_cast<int>(size / 2) - 1;
    const std::int16_t key = inRange ? in.Next() : static_cast<std::int16_t>(n);
    (*source)[n] = {static_cast<std::int16_t>(n), static_cast<std::int16_t>(key >> (16 - bits))};
    if (inRange) hi = n;
  }
  const auto sort = [&](fast::EngineLevel level, List& list) {
    list = *source;
    const AtLevel at(level);
    SortDrawList(static_cast<std::int16_t>(lo), static_cast<std::int16_t>(hi), list);
  };
  sort(fast::EngineLevel::Plain, *plain);
  for (const fast::EngineLevel level : LevelsWithOwnWay(Stage::Sort)) {
    sort(level, *sorted);
    if (std::memcmp(sorted.get(), plain.get(), sizeof(List)) != 0)
      Finding(std::string("the ") + fast::LevelName(level) +
              " level leaves the list otherwise than plain's recursive sort");
  }
  return 0;
}
