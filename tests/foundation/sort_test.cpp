// The quicksorts against their slow twins: same order, ties included, on inputs that stress the
// partition (ties, runs, sorted and reversed data), and ranges inside larger arrays.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/sort.h"
#include "reference/quick_sort_ref.h"

namespace {

struct Input {
  std::string name;
  std::vector<int> values;
};

std::vector<Input> Inputs() {
  std::mt19937 gen(42);
  std::vector<Input> in;
  auto random = [&](int n, int range) {
    std::vector<int> v(n);
    for (int& x : v) x = static_cast<int>(gen() % range);
    return v;
  };
  in.push_back({"empty", {}});
  in.push_back({"one", {5}});
  in.push_back({"two equal", {3, 3}});
  in.push_back({"two reversed", {4, 1}});
  in.push_back({"many ties", random(2000, 4)});
  in.push_back({"few ties", random(3000, 1000000)});
  in.push_back({"all equal", std::vector<int>(1000, 7)});
  std::vector<int> up(1500), down(1500), organ(1500);
  for (int i = 0; i < 1500; ++i) {
    up[i] = i;
    down[i] = 1500 - i;
    organ[i] = i < 750 ? i : 1500 - i;
  }
  in.push_back({"sorted", up});
  in.push_back({"reversed", down});
  in.push_back({"organ pipe", organ});
  for (int n = 3; n < 40; ++n) in.push_back({"small " + std::to_string(n), random(n, 5)});
  return in;
}

TEST(Sort, IntegersMatchTheSlowTwin) {
  for (const auto& c : Inputs()) {
    SCOPED_TRACE(c.name);
    std::vector<int> fast = c.values, slow = c.values;
    int n = static_cast<int>(fast.size());
    QSort(0, n - 1, fast.data());
    if (n > 0) RefQSort(0, n - 1, slow.data());
    EXPECT_EQ(fast, slow);
    EXPECT_TRUE(std::is_sorted(fast.begin(), fast.end()));
  }
}

TEST(Sort, DoublesMatchTheSlowTwin) {
  for (const auto& c : Inputs()) {
    SCOPED_TRACE(c.name);
    std::vector<double> fast, slow;
    for (int v : c.values) fast.push_back(v * 0.25 - 3.0);
    slow = fast;
    int n = static_cast<int>(fast.size());
    DQSort(0, n - 1, fast.data());
    if (n > 0) RefDQSort(0, n - 1, slow.data());
    EXPECT_EQ(fast, slow);
    EXPECT_TRUE(std::is_sorted(fast.begin(), fast.end()));
  }
}

TEST(Sort, IndexesFollowTheKeysAndTiesTradeLikeTheTwin) {
  for (const auto& c : Inputs()) {
    SCOPED_TRACE(c.name);
    std::vector<double> key;
    for (int v : c.values) key.push_back(v);
    const std::vector<double> keyBefore = key;
    int n = static_cast<int>(key.size());
    std::vector<int> fast(n), slow(n);
    for (int i = 0; i < n; ++i) fast[i] = slow[i] = i;
    QSort(0, n - 1, key.data(), fast.data());
    if (n > 0) RefQSort(0, n - 1, key.data(), slow.data());
    EXPECT_EQ(fast, slow);
    EXPECT_EQ(key, keyBefore);
    for (int i = 1; i < n; ++i) ASSERT_LE(key[fast[i - 1]], key[fast[i]]);
  }
  // Two equal keys: the two indexes trade places.
  double key[] = {1.0, 1.0};
  int idx[] = {0, 1};
  QSort(0, 1, key, idx);
  EXPECT_EQ(idx[0], 1);
  EXPECT_EQ(idx[1], 0);
}

TEST(Sort, OnlyTheGivenRangeIsSorted) {
  std::vector<int> v = {9, 8, 7, 6, 5, 4, 3, 2, 1};
  QSort(2, 5, v.data());
  EXPECT_EQ(v, (std::vector<int>{9, 8, 4, 5, 6, 7, 3, 2, 1}));
  QSort(4, 4, v.data());  // one element
  QSort(6, 3, v.data());  // left above right
  EXPECT_EQ(v, (std::vector<int>{9, 8, 4, 5, 6, 7, 3, 2, 1}));
}

}  // namespace
