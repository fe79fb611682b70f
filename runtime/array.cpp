/*
 * Turns a failed index check into a stop reading "index 8 outside 0..7".
 */
#include "runtime/array.h"

#include <string>

void IndexError(int index, int lo, int hi) {
  RunError(RangeCheckError, "index " + std::to_string(index) + " outside " + std::to_string(lo) +
                                ".." + std::to_string(hi));
}
