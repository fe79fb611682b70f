// Checked integer arithmetic in the widths the engine computes in.
#pragma once

#include <cstdint>
#include <limits>

#include "runtime/stop.h"

// Stops with run-time error 201 unless lo <= value <= hi; gives the value back.
inline std::int32_t CheckRange(std::int64_t value, std::int64_t lo, std::int64_t hi,
                               Loc where = Loc()) {
  if (value < lo || value > hi) [[unlikely]]
    RunError(RangeCheckError, where);
  return static_cast<std::int32_t>(value);
}

// Stops with run-time error 201 unless the value fits a signed 16-bit integer.
inline std::int16_t Range16(std::int64_t value, Loc where = Loc()) {
  return static_cast<std::int16_t>(CheckRange(value, INT16_MIN, INT16_MAX, where));
}

namespace checked_detail {
// Narrows an exact 64-bit result to T, or stops with run-time error 215.
template <typename T>
inline T Fit(std::int64_t value, Loc where) {
  if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max()) [[unlikely]]
    RunError(ArithmeticOverflow, where);
  return static_cast<T>(value);
}
}  // namespace checked_detail

// 16-bit operations that stop with run-time error 215 when the result leaves -32768..32767.
inline std::int16_t Add16(std::int32_t a, std::int32_t b, Loc where = Loc()) {
  return checked_detail::Fit<std::int16_t>(std::int64_t{a} + b, where);
}
inline std::int16_t Sub16(std::int32_t a, std::int32_t b, Loc where = Loc()) {
  return checked_detail::Fit<std::int16_t>(std::int64_t{a} - b, where);
}
inline std::int16_t Mul16(std::int32_t a, std::int32_t b, Loc where = Loc()) {
  return checked_detail::Fit<std::int16_t>(std::int64_t{a} * b, where);
}

// 32-bit operations that stop with run-time error 215 when the result leaves the 32-bit range.
inline std::int32_t Add32(std::int32_t a, std::int32_t b, Loc where = Loc()) {
  return checked_detail::Fit<std::int32_t>(std::int64_t{a} + b, where);
}
inline std::int32_t Sub32(std::int32_t a, std::int32_t b, Loc where = Loc()) {
  return checked_detail::Fit<std::int32_t>(std::int64_t{a} - b, where);
}
inline std::int32_t Mul32(std::int32_t a, std::int32_t b, Loc where = Loc()) {
  return checked_detail::Fit<std::int32_t>(std::int64_t{a} * b, where);
}
