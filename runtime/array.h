// Array: a fixed-capacity array over an index range Lo..Hi, every index range-checked.
#pragma once

#include "runtime/stop.h"

// Stops with run-time error 201 for an index outside lo..hi.
[[noreturn]] void IndexError(int index, int lo, int hi);

template <typename T, int Lo, int Hi>
struct Array {
  static_assert(Lo <= Hi);
  static constexpr int Low = Lo;
  static constexpr int High = Hi;

  T items[Hi - Lo + 1];

  T& operator[](int index) {
    if (index < Lo || index > Hi) [[unlikely]]
      IndexError(index, Lo, Hi);
    return items[index - Lo];
  }
  const T& operator[](int index) const {
    if (index < Lo || index > Hi) [[unlikely]]
      IndexError(index, Lo, Hi);
    return items[index - Lo];
  }
};
