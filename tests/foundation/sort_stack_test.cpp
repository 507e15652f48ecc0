// A hostile input for the middle-pivot scheme, built by an adversary that fixes the values only
// as the comparisons need them: the plain scheme recurses about n/2 levels deep on it, while the
// sorts must stay within a small stack.
#include <sys/resource.h>

#include <algorithm>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/sort.h"

namespace {

// Values start as "gas" (undecided, above every solid value) and freeze on demand so that each
// partition comes out as lopsided as possible.
class Adversary {
 public:
  explicit Adversary(int n) : val_(n, n), gas_(n) {}

  bool Less(int x, int y) {
    if (val_[x] == gas_ && val_[y] == gas_) Freeze(x == candidate_ ? x : y);
    if (val_[x] == gas_)
      candidate_ = x;
    else if (val_[y] == gas_)
      candidate_ = y;
    return val_[x] < val_[y];
  }

  // The plain scheme on item numbers; returns the deepest recursion it reached.
  int Sort(std::vector<int>& item, int l, int r, int depth) {
    int deepest = depth;
    int i = l, j = r;
    int p = item[(l + r) / 2];
    do {
      while (Less(item[i], p) && i < r) i++;
      while (Less(p, item[j]) && j > l) j--;
      if (i <= j) std::swap(item[i++], item[j--]);
    } while (i <= j);
    if (l < j) deepest = std::max(deepest, Sort(item, l, j, depth + 1));
    if (i < r) deepest = std::max(deepest, Sort(item, i, r, depth + 1));
    return deepest;
  }

  std::vector<int> Values() const { return val_; }

 private:
  void Freeze(int x) { val_[x] = solid_++; }
  std::vector<int> val_;
  int gas_;
  int solid_ = 0;
  int candidate_ = 0;
};

TEST(SortDeathTest, HostileInputSortsWithinASmallStack) {
  const int n = 60000;
  Adversary adv(n);
  std::vector<int> item(n);
  for (int i = 0; i < n; ++i) item[i] = i;
  int depth = adv.Sort(item, 0, n - 1, 1);
  ASSERT_GT(depth, n / 4);  // the input is hostile to the plain scheme
  const std::vector<int> hostile = adv.Values();

  EXPECT_EXIT(
      {
        rlimit lim{};
        getrlimit(RLIMIT_STACK, &lim);
        lim.rlim_cur = 256 * 1024;
        setrlimit(RLIMIT_STACK, &lim);
        std::vector<int> a = hostile;
        QSort(0, n - 1, a.data());
        std::vector<double> d(hostile.begin(), hostile.end());
        DQSort(0, n - 1, d.data());
        std::vector<int> idx(n);
        for (int i = 0; i < n; ++i) idx[i] = i;
        QSort(0, n - 1, d.data(), idx.data());
        std::exit(std::is_sorted(a.begin(), a.end()) ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
