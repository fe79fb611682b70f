// The pieces of control sequences that the terminal pictures write, without a formatter: they
// are written for every changed cell, many thousand times a second.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace platform {

// Appends value in decimal.
inline void AppendNumber(std::string& out, std::uint32_t value) {
  std::array<char, 10> digits;
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0) out.push_back(digits[--count]);
}

// Moves the cursor to a 0-based row and column; the first column is the sequence's default.
inline void AppendCursorTo(std::string& out, int row, int column) {
  out += "\x1b[";
  AppendNumber(out, static_cast<std::uint32_t>(row + 1));
  if (column > 0) {
    out.push_back(';');
    AppendNumber(out, static_cast<std::uint32_t>(column + 1));
  }
  out.push_back('H');
}

}  // namespace platform
