// Round: the one conversion from a non-integer value to an integer.
#pragma once

#include <cstdint>
#include "runtime/stop.h"

#include "runtime/extended.h"

// Nearest integer, an exact half to the even neighbour, as a 32-bit result; a value beyond the
// 32-bit range stops with run-time error 201.
std::int32_t Round(Extended value, Loc where = Loc());
