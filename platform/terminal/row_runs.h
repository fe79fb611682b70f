// Runs of one value along a row of bytes, found eight bytes at a time: the pictures that carry
// the frame's runs (sixel bands, the enlarged PNG) look for where each run ends.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace platform {

// The first index after x, or size, where row holds another value than at the index before.
inline int NextChange(const std::uint8_t* row, int x, int size) {
  int at = x + 1;
  for (; at + 8 <= size; at += 8) {
    std::uint64_t here, before;
    std::memcpy(&here, row + at, 8);
    std::memcpy(&before, row + at - 1, 8);
    if (const std::uint64_t differ = here ^ before; differ != 0) {
      const int bits = std::endian::native == std::endian::little ? std::countr_zero(differ)
                                                                  : std::countl_zero(differ);
      return at + bits / 8;
    }
  }
  while (at < size && row[at] == row[at - 1]) ++at;
  return at;
}

}  // namespace platform
