/*
 * Checks that two SeededRandom objects given the same seed draw identical Range values that stay
 * within bounds, and that Shuffle only reorders elements.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/random.h"

namespace plodix {
namespace {

TEST(SeededRandom, SameSeedSameSequenceAndRangeBounds) {
  SeededRandom a(42), b(42);
  std::set<int> seen;
  for (int i = 0; i < 1000; ++i) {
    const int v = a.Range(0, 9);
    EXPECT_EQ(v, b.Range(0, 9));
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 9);
    seen.insert(v);
  }
  // A thousand draws over ten values should reach every one; a one-value range must return that
  // value.
  EXPECT_EQ(seen.size(), 10u);
  EXPECT_EQ(a.Range(5, 5), 5);
}

TEST(SeededRandom, ShuffleIsAPermutation) {
  SeededRandom r(7);
  std::vector<int> v{0, 1, 2, 3, 4, 5, 6};
  r.Shuffle(&v);
  std::vector<int> sorted = v;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}

}  // namespace
}  // namespace plodix
