// The depth sort of a draw list: its exact order, equal keys included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "runtime/caught_stop.h"
#include "runtime/stop.h"
#include "shading/sort.h"
#include "tests/support/levels.h"

namespace {

using List = Array<DrawEntry, 1, MaxFaces>;

// Sorts a list of these keys for faces 1, 2, ... and gives back the faces in their new order.
std::vector<int> SortedFaces(const std::vector<int>& keys) {
  auto list = std::make_unique<List>();
  for (int n = 1; n <= static_cast<int>(keys.size()); ++n)
    (*list)[n] = {static_cast<std::int16_t>(n), static_cast<std::int16_t>(keys[n - 1])};
  SortDrawList(1, static_cast<std::int16_t>(keys.size()), *list);
  std::vector<int> faces;
  for (int n = 1; n <= static_cast<int>(keys.size()); ++n) {
    EXPECT_EQ((*list)[n].depth, keys[(*list)[n].face - 1]) << "an entry moved apart";
    faces.push_back((*list)[n].face);
  }
  return faces;
}

TEST(SortDrawListTest, OrdersByDepthWithEqualKeysInItsOwnFixedOrder) {
  struct Case {
    std::vector<int> keys, faces;
  } cases[] = {
      {{}, {}},
      {{4}, {1}},
      {{2, 1}, {2, 1}},
      {{1, 2}, {1, 2}},
      {{3, 3}, {2, 1}},
      {{7, 7, 7}, {3, 2, 1}},
      {{5, 3, 9, 3}, {4, 2, 1, 3}},
      {{10, 20, 10, 20, 10}, {3, 5, 1, 4, 2}},
      {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
      {{5, 4, 3, 2, 1}, {5, 4, 3, 2, 1}},
      {{1, 1, 1, 1}, {3, 4, 1, 2}},
      {{2, 1, 2, 1, 2, 1}, {4, 2, 6, 5, 1, 3}},
      {{-32768, 32767, 0, -1}, {1, 4, 3, 2}},
  };
  for (const Case& c : cases) EXPECT_EQ(SortedFaces(c.keys), c.faces);
}

TEST(SortDrawListTest, AnEmptyRangeReadsNothing) {
  auto list = std::make_unique<List>();
  (*list)[1] = {1, 9};
  (*list)[2] = {2, 3};
  for (auto [lo, hi] : {std::pair{1, 0}, {2, 1}, {0, -1}, {900, 0}, {2, -32768}}) {
    SortDrawList(static_cast<std::int16_t>(lo), static_cast<std::int16_t>(hi), *list);
    EXPECT_EQ((*list)[1].face, 1);
    EXPECT_EQ((*list)[2].face, 2);
  }
}

TEST(SortDrawListTest, OnlyTheRangeGivenMoves) {
  auto list = std::make_unique<List>();
  const int keys[] = {9, 8, 7, 6, 5};
  for (int n = 1; n <= 5; ++n)
    (*list)[n] = {static_cast<std::int16_t>(n), static_cast<std::int16_t>(keys[n - 1])};
  SortDrawList(2, 4, *list);
  const int faces[] = {1, 4, 3, 2, 5};
  for (int n = 1; n <= 5; ++n) EXPECT_EQ((*list)[n].face, faces[n - 1]) << n;
}

TEST(SortDrawListTest, AFullListOfRandomKeysComesOutAscending) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> key(-40, 40);
  std::vector<int> keys(MaxFaces);
  for (int& k : keys) k = key(random);
  const std::vector<int> faces = SortedFaces(keys);
  std::vector<int> sortedFaces = faces;
  std::sort(sortedFaces.begin(), sortedFaces.end());
  for (int n = 0; n < MaxFaces; ++n) ASSERT_EQ(sortedFaces[n], n + 1);  // each face once
  for (int n = 1; n < MaxFaces; ++n) ASSERT_LE(keys[faces[n - 1] - 1], keys[faces[n] - 1]);
}

// Sorts lo..lo+keys-1 of copies of a list, the rest of it filled with other entries, at plain
// and at every level with a sort of its own; whether the lists end up the same everywhere.
::testing::AssertionResult SameAsRecursive(int lo, const std::vector<int>& keys) {
  auto source = std::make_unique<List>();
  for (int n = 1; n <= MaxFaces; ++n)
    (*source)[n] = {static_cast<std::int16_t>(n), static_cast<std::int16_t>(n % 7 - 3)};
  for (int n = 0; n < static_cast<int>(keys.size()); ++n)
    (*source)[lo + n].depth = static_cast<std::int16_t>(keys[n]);
  const auto hi = static_cast<std::int16_t>(lo + static_cast<int>(keys.size()) - 1);
  const auto sorted = [&](fast::EngineLevel level) {
    auto list = std::make_unique<List>(*source);
    const AtLevel at(level);
    SortDrawList(static_cast<std::int16_t>(lo), hi, *list);
    return list;
  };
  const auto plain = sorted(fast::EngineLevel::Plain);
  for (const fast::EngineLevel level : LevelsWithOwnWay(Stage::Sort)) {
    if (std::memcmp(sorted(level).get(), plain.get(), sizeof(List)) == 0) continue;
    auto failure = ::testing::AssertionFailure()
                   << fast::LevelName(level) << ", from entry " << lo << ", keys";
    for (int key : keys) failure << " " << key;
    return failure;
  }
  return ::testing::AssertionSuccess();
}

TEST(SortDrawListTest, EveryPatternOfFewKeysSortsAsTheRecursiveForm) {
  // Keys drawn from 0..n-1 show every way n keys can compare, up to six keys; seven and eight
  // keys drawn from 0..2. The range sits at the start of the list, in its middle and at its end,
  // where the fast sort reads it in other ways.
  for (int n = 0; n <= 8; ++n) {
    const int drawn = n <= 6 ? n : 3;
    int arrangements = 1;
    for (int k = 0; k < n; ++k) arrangements *= drawn;
    for (int a = 0; a < arrangements; ++a) {
      std::vector<int> keys(n);
      for (int k = 0, rest = a; k < n; ++k, rest /= drawn) keys[k] = rest % drawn;
      for (int lo : {1, 3, 400, MaxFaces + 1 - n}) ASSERT_TRUE(SameAsRecursive(lo, keys));
    }
  }
}

TEST(SortDrawListTest, RandomListsSortAsTheRecursiveForm) {
  std::mt19937 random(16);
  const auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  // Few distinct keys (many ties), a knot's spread of keys, and any keys at all.
  const int spreads[] = {1, 2, 3, 5, 100, 65536};
  // Lengths about the sizes the fast sort handles apart: eight keys at a time, 64 to a word.
  const int lengths[] = {5, 8, 9, 15, 16, 17, 63, 64, 65, 127, 128, 129, 377, 799, 800};
  for (int c = 0; c < 6000; ++c) {
    const int length = c < 1500 ? lengths[c % 15] : c < 4000 ? below(41) : below(MaxFaces + 1);
    const int spread = spreads[c % 6];
    const int lo = 1 + below(MaxFaces + 1 - length);
    std::vector<int> keys(length);
    for (int& key : keys) key = below(spread) - spread / 2;
    ASSERT_TRUE(SameAsRecursive(lo, keys));
  }
  // Runs already in order, in reverse, and rising then falling.
  for (int length : lengths) {
    std::vector<int> up(length), down(length), tent(length);
    for (int n = 0; n < length; ++n) {
      up[n] = n;
      down[n] = -n;
      tent[n] = std::min(n, length - n);
    }
    for (const auto& keys : {up, down, tent}) ASSERT_TRUE(SameAsRecursive(1, keys));
  }
}

TEST(SortDrawListTest, ARangeBeyondTheListStopsWithRangeError) {
  auto list = std::make_unique<List>();
  for (const fast::EngineLevel level : LevelsHere()) {
    const AtLevel at(level);
    EXPECT_EQ(RunErrorOf([&] { SortDrawList(1, MaxFaces + 1, *list); }), RangeCheckError);
    EXPECT_EQ(RunErrorOf([&] { SortDrawList(0, 3, *list); }), RangeCheckError);
    EXPECT_EQ(RunErrorOf([&] { SortDrawList(1, MaxFaces, *list); }), -1);
  }
}

}  // namespace
