// Minor allele frequencies and the ascertainment-biased marker choice.
#include "historical/seg_loci_pick.h"

#include <cmath>
#include <numeric>
#include <iterator>
#include <set>

#include "foundation/my_rnd.h"
#include "foundation/sort.h"
#include "historical/complete_ld_counts.h"

namespace {
constexpr double kNoKey = 1e-12;  // keys below this mark markers that are not (or no more) free
}

double MinorAlleleFreq(const int* counts, int maxCode, int twoN) {
  int least = 0;
  for (int a = 1; a <= maxCode; ++a)
    if (counts[a] > 0 && (least == 0 || counts[a] < least)) least = counts[a];
  return twoN > 0 ? static_cast<double>(least) / twoN : 0.0;
}

double DrawAscertTarget(double b1, double b2, CMyRnd& rnd) {
  for (;;) {
    const double t = 0.5 * rnd.genrand_real2();
    if (t >= b1) return t;
    const double v = rnd.genrand_real2();
    if (v <= std::pow(t / b1, b2)) return t;
  }
}

// The nearest free candidate to a target is found by scanning the sorted keys from the smallest
// free one and stopping once the distance grows; as distances along sorted keys fall and then
// rise, that is the free entry of least distance, the last one in sorted order among equals.
// Entries of one key value are therefore always taken from the back of their run, so each
// distinct value keeps a stack of its free entries and the search looks only at the two
// non-empty values around the target.
std::vector<int> AscertainedMarkers(const std::vector<double>& maf, double thr, double b1,
                                    double b2, int nSel, CMyRnd& rnd) {
  const int n = static_cast<int>(maf.size());
  std::vector<double> key(maf.size());
  int nCand = 0;
  for (int i = 0; i < n; ++i) {
    key[i] = maf[i] >= thr ? maf[i] : -1.0;
    if (key[i] >= kNoKey) ++nCand;
  }
  std::vector<int> order(maf.size());
  std::iota(order.begin(), order.end(), 0);
  if (n > 0) {
    ShuffleInts(order.data(), n, rnd);
    QSort(0, n - 1, key.data(), order.data());
  }

  std::vector<int> chosen;
  if (nSel < 0 || nSel >= nCand) {
    for (int i : order)
      if (key[i] >= kNoKey) chosen.push_back(i);
    return chosen;
  }

  // Runs of equal keys among the candidates, ascending, each with its entries in sorted order.
  std::vector<double> value;
  std::vector<std::vector<int>> run;
  for (int i : order) {
    if (key[i] < kNoKey) continue;
    if (value.empty() || key[i] != value.back()) {
      value.push_back(key[i]);
      run.emplace_back();
    }
    run.back().push_back(i);
  }
  std::set<int> open;
  for (int g = 0; g < static_cast<int>(value.size()); ++g) open.insert(g);

  while (static_cast<int>(chosen.size()) < nSel && !open.empty()) {
    const double t = DrawAscertTarget(b1, b2, rnd);
    // First open run with a value >= t, and the open run before it.
    auto right = open.begin();
    {
      int lo = 0, hi = static_cast<int>(value.size());
      while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (value[mid] < t) lo = mid + 1;
        else hi = mid;
      }
      right = open.lower_bound(lo);
    }
    int g;
    if (right == open.end()) {
      g = *std::prev(right);
    } else if (right == open.begin()) {
      g = *right;
    } else {
      const int l = *std::prev(right), r = *right;
      const double dl = (t - value[l]) * (t - value[l]);
      const double dr = (t - value[r]) * (t - value[r]);
      g = dr <= dl ? r : l;
    }
    chosen.push_back(run[g].back());
    run[g].pop_back();
    if (run[g].empty()) open.erase(g);
  }
  return chosen;
}
