// The Gouraud fill's spans stored a register at a time, written once for the levels whose spans
// differ only in the register's width (SSE2's 16 bytes, AVX2's 32). Each pixel's 8.8 value is
// the span's first value plus the pixel's index times the step, computed in 16-bit lanes that
// wrap exactly as the plain fill's 16-bit additions do, and its integer part is the byte stored:
// the same bytes as the plain fill's unrolled sequence, a register of them at a time. Stores
// never pass the span: a last block that would is moved back to end with the span, its values
// computed for its own columns.
#pragma once

#include <cstdint>
#include <cstring>

#include "fast/level_namespace.h"
#include "fast/x86/intrinsics.h"

namespace fast::FACETOR_LEVEL {

// The 8.8 value of pixel k of a span, in 16 bits.
inline std::uint16_t ValueAt(std::uint32_t value, std::uint32_t increment, int k) {
  return static_cast<std::uint16_t>(value + static_cast<std::uint32_t>(k) * increment);
}

// Stores a span of fewer than 16 pixels from the bytes of the 16 pixels from its first on,
// computed by block(k) for the pixels from k on: the widest pair of stores that covers it, the
// second overlapping the first rather than passing the span's end.
template <typename Block>
inline void PaintShort(std::uint8_t* p, int count, const Block& block) {
  if (count >= 8) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), block(0));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + count - 8), block(count - 8));
    return;
  }
  const auto bytes = static_cast<std::uint64_t>(_mm_cvtsi128_si64(block(0)));
  if (count >= 4) {
    const auto head = static_cast<std::uint32_t>(bytes);
    const auto tail = static_cast<std::uint32_t>(bytes >> (8 * (count - 4)));
    std::memcpy(p, &head, 4);
    std::memcpy(p + count - 4, &tail, 4);
  } else if (count >= 2) {
    const auto head = static_cast<std::uint16_t>(bytes);
    const auto tail = static_cast<std::uint16_t>(bytes >> (8 * (count - 2)));
    std::memcpy(p, &head, 2);
    std::memcpy(p + count - 2, &tail, 2);
  } else {
    *p = static_cast<std::uint8_t>(bytes);
  }
}

// A span stored Lanes::Width pixels at a time. Lanes holds Width / 2 16-bit values in a Vector:
// Splat, Add, Ramp(step) (lane k holds k times the step), ShiftLeft<n>, Bytes(lo, hi) (the
// integer parts of lo's and then hi's values, Width bytes in order), Sixteen(v, half) (the 16
// bytes of the pixels from v's first on, half the step times Width / 2), Store (unaligned).
template <typename Lanes>
struct RegisterSpan {
  static void Paint(std::uint8_t* p, int count, std::uint32_t value, std::uint32_t increment) {
    constexpr int Width = Lanes::Width;
    constexpr int HalfShift = Width == 16 ? 3 : 4;  // Width / 2 = 2^HalfShift lanes
    using Vector = typename Lanes::Vector;
    const Vector step = Lanes::Splat(static_cast<short>(increment));
    const Vector ramp = Lanes::Ramp(step);
    const Vector half = Lanes::template ShiftLeft<HalfShift>(step);
    // The 8.8 values of the Width / 2 pixels from pixel k on, and the bytes of 16 of them.
    const auto values = [&](int k) {
      return Lanes::Add(Lanes::Splat(static_cast<short>(ValueAt(value, increment, k))), ramp);
    };
    const auto sixteen = [&](int k) { return Lanes::Sixteen(values(k), half); };
    if (count < 16) return PaintShort(p, count, sixteen);
    if constexpr (Width > 16) {
      if (count < Width) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), sixteen(0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + count - 16), sixteen(count - 16));
        return;
      }
    }

    const Vector whole = Lanes::template ShiftLeft<HalfShift + 1>(step);
    Vector lo = values(0);
    Vector hi = Lanes::Add(lo, half);
    std::uint8_t* const lastBlock = p + count - Width;
    for (; p < lastBlock; p += Width) {
      Lanes::Store(p, Lanes::Bytes(lo, hi));
      lo = Lanes::Add(lo, whole);
      hi = Lanes::Add(hi, whole);
    }
    const Vector last = values(count - Width);
    Lanes::Store(lastBlock, Lanes::Bytes(last, Lanes::Add(last, half)));
  }
};

}  // namespace fast::FACETOR_LEVEL
