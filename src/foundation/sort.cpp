// Partition-exchange sorts. Each partition recurses into its smaller part and loops on the
// larger one, so the stack depth stays logarithmic whatever the input; the partitions and
// swaps, and so the order of equal values, are those of the plain middle-pivot scheme.
#include "foundation/sort.h"

#include <utility>

namespace {

// value(k) reads the value at position k; swap(i, j) exchanges two positions.
template <class Value, class Swap>
void Partition(int l, int r, Value value, Swap swap) {
  while (l < r) {
    const auto p = value((l + r) / 2);
    int i = l, j = r;
    do {
      while (value(i) < p && i < r) ++i;
      while (p < value(j) && j > l) --j;
      if (i <= j) {
        swap(i, j);
        ++i;
        --j;
      }
    } while (i <= j);
    // [l, j] and [i, r] are independent: sort the smaller by recursion, the larger in the loop.
    if (j - l < r - i) {
      if (l < j) Partition(l, j, value, swap);
      l = i;
    } else {
      if (i < r) Partition(i, r, value, swap);
      r = j;
    }
  }
}

}  // namespace

void QSort(int left, int right, int* a) {
  Partition(left, right, [a](int k) { return a[k]; },
            [a](int i, int j) { std::swap(a[i], a[j]); });
}

void DQSort(int left, int right, double* a) {
  Partition(left, right, [a](int k) { return a[k]; },
            [a](int i, int j) { std::swap(a[i], a[j]); });
}

void QSort(int left, int right, double* key, int* idx) {
  Partition(left, right, [key, idx](int k) { return key[idx[k]]; },
            [idx](int i, int j) { std::swap(idx[i], idx[j]); });
}
