// Wide, SoftExtended's 128-bit integer of two halves: exact on every target. Where the compiler
// has a 128-bit type it is the reference; everywhere the quotients must give back the dividend.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/wide.h"

namespace {

// SplitMix64, with the values where carries and corrections happen mixed in.
std::vector<std::uint64_t> Operands() {
  // Zero stays in the list, so each test that divides has to step over it as a divisor.
  std::vector<std::uint64_t> values = {0,
                                       1,
                                       2,
                                       0xFFFFFFFF,
                                       std::uint64_t{1} << 32,
                                       0xFFFFFFFFFFFFFFFF,
                                       0x8000000000000000,
                                       0x8000000000000001,
                                       0x7FFFFFFFFFFFFFFF,
                                       0xFFFFFFFF00000000,
                                       0x00000001FFFFFFFF};
  // The fixed start value makes each run use the same operands, so a failure can be repeated.
  std::uint64_t state = 1;
  for (int i = 0; i < 300; ++i) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    z ^= z >> 31;
    // The shift runs from 0 to 63: i = 0 keeps all 64 bits, i = 63 leaves just the top bit, 0 or
    // 1.
    values.push_back(z >> (i % 64));  // every bit length
  }
  return values;
}

}  // namespace

TEST(WideTest, QuotientTimesDivisorPlusRemainderIsTheDividend) {
  const std::vector<std::uint64_t> values = Operands();
  for (std::uint64_t high : values) {
    for (std::uint64_t d : values) {
      if (d == 0) continue;
      // The low half is picked from both loop values, so it varies without a third loop. A sum
      // that wraps is harmless, as it only chooses an index.
      const Wide n{high, values[(high + d) % values.size()]};
      const WideQuotient q = Divide(n, d);
      ASSERT_LT(q.remainder, d) << high << " / " << d;
      // The quotient times d is at most n, so this partial product must fit 64 bits. If it did
      // not, the shift by 64 below would drop its high half unnoticed.
      const Wide upper = Multiply(q.quotient.high, d);
      ASSERT_EQ(upper.high, 0u) << high << ":" << n.low << " / " << d;
      // Together with the remainder being below d, equality here allows only one quotient, so no
      // reference type is needed.
      const Wide back = (upper << 64) + Multiply(q.quotient.low, d) + ToWide(q.remainder);
      ASSERT_EQ(back, n) << high << ":" << n.low << " / " << d;
    }
  }
}

#ifdef __SIZEOF_INT128__
TEST(WideTest, MatchesTheCompilersType) {
  __extension__ typedef unsigned __int128 Native;
  // Compares half by half, so the check does not depend on Wide's own comparison.
  const auto same = [](Wide w, Native n) {
    return w.high == static_cast<std::uint64_t>(n >> 64) && w.low == static_cast<std::uint64_t>(n);
  };
  const std::vector<std::uint64_t> values = Operands();
  for (std::uint64_t a : values) {
    for (std::uint64_t b : values) {
      // One factor is widened first, else the product would be cut to 64 bits before it is stored.
      const Native product = Native{a} * b;
      ASSERT_TRUE(same(Multiply(a, b), product)) << a << " * " << b;
      const Wide wide{a, b};
      const Native native = (Native{a} << 64) | b;
      // Shifting the native type by 128 or more is undefined, so the count is kept within 0 to
      // 127.
      const int n = static_cast<int>(b % 128);
      ASSERT_TRUE(same(wide << n, native << n)) << n;
      ASSERT_TRUE(same(wide >> n, native >> n)) << n;
      ASSERT_TRUE(same(wide + Wide{b, a}, native + ((Native{b} << 64) | a)));
      // Where a is less than b the difference wraps modulo 2^128, and Wide must wrap the same way.
      ASSERT_TRUE(same(wide - Wide{b, a}, native - ((Native{b} << 64) | a)));
      ASSERT_EQ((wide < Wide{b, a}), (native < ((Native{b} << 64) | a)));
      if (b != 0) {
        const WideQuotient q = Divide(wide, b);
        ASSERT_TRUE(same(q.quotient, native / b)) << a << ":" << b << " / " << b;
        ASSERT_EQ(q.remainder, static_cast<std::uint64_t>(native % b));
      }
    }
  }
}
#endif
