// The depth sort of a draw list: its exact order, equal keys included.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "runtime/caught_stop.h"
#include "runtime/stop.h"
#include "shading/sort.h"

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

TEST(SortDrawListTest, ARangeBeyondTheListStopsWithRangeError) {
  auto list = std::make_unique<List>();
  EXPECT_EQ(RunErrorOf([&] { SortDrawList(1, MaxFaces + 1, *list); }), RangeCheckError);
  EXPECT_EQ(RunErrorOf([&] { SortDrawList(0, 3, *list); }), RangeCheckError);
  EXPECT_EQ(RunErrorOf([&] { SortDrawList(1, MaxFaces, *list); }), -1);
}

}  // namespace
