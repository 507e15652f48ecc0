// Shuffle and allele composition for complete linkage disequilibrium.
#include "historical/complete_ld_counts.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "foundation/my_rnd.h"

void ShuffleInts(int* a, int n, CMyRnd& rnd) {
  for (int j = 0; j < n; ++j) {
    const double u = rnd.genrand_real2();
    // u < 1 keeps the pick below n - j; the clamp guards against rounding at huge n.
    const int k = j + std::min(static_cast<int>(u * (n - j)), n - j - 1);
    std::swap(a[j], a[k]);
  }
}

std::vector<int> CompleteLDCounts(const double* freq, int nAlleles, int twoN, CMyRnd& rnd) {
  const int a = std::max(1, std::min(nAlleles, twoN));
  std::vector<int> order(static_cast<std::size_t>(a));
  std::iota(order.begin(), order.end(), 0);
  ShuffleInts(order.data(), a, rnd);
  return CompleteLDCountsInOrder(freq, order, twoN);
}

std::vector<int> CompleteLDCountsInOrder(const double* freq, const std::vector<int>& order,
                                         int twoN) {
  const int a = static_cast<int>(order.size());
  std::vector<int> count(static_cast<std::size_t>(a), 0);
  int h = 0;
  for (int i = 0; i + 1 < a; ++i) {
    const int e = order[i];
    int c = static_cast<int>(std::floor(freq[e] * twoN + 0.5));
    h += c;
    if (h > twoN) {
      c -= h - twoN;
      h = twoN;
      count[e] = c;
      break;
    }
    count[e] = c;
  }
  count[order[a - 1]] = twoN - h;
  return count;
}
