// Comparing and printing the engine's small vectors in test expectations.
#pragma once

#include <ostream>

#include "object/object.h"

// Internal to each test file, so that no two files' definitions can meet at link time.
static inline bool operator==(const Vec3i& a, const Vec3i& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

static inline std::ostream& operator<<(std::ostream& out, const Vec3i& v) {
  return out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
