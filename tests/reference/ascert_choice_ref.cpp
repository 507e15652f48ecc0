#include "reference/ascert_choice_ref.h"

#include <algorithm>
#include <cmath>

#include "foundation/my_rnd.h"
#include "foundation/sort.h"

std::vector<int> AscertainedMarkersRef(const std::vector<double>& maf, double thr, double b1,
                                       double b2, int nSel, CMyRnd& rnd) {
  const int n = static_cast<int>(maf.size());
  std::vector<double> key(maf.size());
  int nCand = 0;
  for (int i = 0; i < n; ++i) {
    key[i] = maf[i] >= thr ? maf[i] : -1.0;
    if (key[i] >= 1e-12) ++nCand;
  }
  std::vector<int> order(maf.size());
  for (int i = 0; i < n; ++i) order[i] = i;
  for (int j = 0; j < n; ++j) {
    const double u = rnd.genrand_real2();
    const int k = j + std::min(static_cast<int>(u * (n - j)), n - j);
    std::swap(order[j], order[k]);
  }
  if (n > 0) QSort(0, n - 1, key.data(), order.data());

  std::vector<int> chosen;
  if (nSel < 0 || nSel >= nCand) {
    for (int i = 0; i < n; ++i)
      if (key[order[i]] >= 1e-12) chosen.push_back(order[i]);
    return chosen;
  }
  while (static_cast<int>(chosen.size()) < nSel) {
    double t;
    for (;;) {
      t = 0.5 * rnd.genrand_real2();
      if (t >= b1) break;
      if (rnd.genrand_real2() <= std::pow(t / b1, b2)) break;
    }
    int start = -1;
    for (int i = 0; i < n && start < 0; ++i)
      if (key[order[i]] > 0) start = i;
    if (start < 0) break;
    int best = -1;
    double bestD = 0;
    for (int i = start; i < n; ++i) {
      const double k = key[order[i]];
      if (k < 1e-12) continue;
      const double d = (t - k) * (t - k);
      if (best >= 0 && d > bestD) break;
      best = i;
      bestD = d;
    }
    chosen.push_back(order[best]);
    key[order[best]] = -1;
  }
  return chosen;
}
