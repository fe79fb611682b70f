// Text from outside (a setting's value, a file name) as an error line may show it.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The text with each control byte written as an escape (\n, \t, \r or \x1b style), so that no
// value can end a line of a message, move the cursor or change the terminal's colours.
inline std::string Printable(std::string_view text) {
  static constexpr char Hex[] = "0123456789abcdef";
  std::string printable;
  printable.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      printable += c;
    } else if (c == '\n') {
      printable += "\\n";
    } else if (c == '\t') {
      printable += "\\t";
    } else if (c == '\r') {
      printable += "\\r";
    } else {
      printable += "\\x";
      printable += Hex[byte >> 4];
      printable += Hex[byte & 0xF];
    }
  }
  return printable;
}

}  // namespace platform
