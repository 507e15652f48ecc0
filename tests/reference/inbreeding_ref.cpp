#include "reference/inbreeding_ref.h"

#include <cstddef>

std::vector<double> RefTabularInbreeding(const std::vector<int>& sire,
                                         const std::vector<int>& dam) {
  const std::size_t n = sire.size();
  // a[i][j], 0-based; an unknown parent contributes nothing.
  std::vector<std::vector<double>> a(n, std::vector<double>(n, 0.0));
  for (std::size_t i = 0; i < n; ++i) {
    const int s = sire[i], d = dam[i];
    for (std::size_t j = 0; j < i; ++j) {
      double r = 0.0;
      if (s > 0) r += 0.5 * a[j][s - 1];
      if (d > 0) r += 0.5 * a[j][d - 1];
      a[i][j] = a[j][i] = r;
    }
    a[i][i] = 1.0 + (s > 0 && d > 0 ? 0.5 * a[s - 1][d - 1] : 0.0);
  }
  std::vector<double> f(n);
  for (std::size_t i = 0; i < n; ++i) f[i] = a[i][i] - 1.0;
  return f;
}
