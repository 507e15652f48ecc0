#include "reference/coancestry_ref.h"

std::vector<std::vector<double>> RefRelationship(const std::vector<int>& sire,
                                                 const std::vector<int>& dam,
                                                 bool inbredVariance) {
  const int n = static_cast<int>(sire.size());
  std::vector<std::vector<double>> a(n, std::vector<double>(n, 0.0));
  // Relationship of 0-based animal i with 1-based animal p (0: unknown).
  auto rel = [&a](int i, int p) { return p > 0 ? a[i][p - 1] : 0.0; };
  for (int i = 0; i < n; ++i) {
    const int s = sire[i], d = dam[i];
    for (int j = 0; j < i; ++j) a[i][j] = a[j][i] = 0.5 * (rel(j, s) + rel(j, d));
    double mendelian;
    if (inbredVariance) {
      const double fs = s > 0 ? a[s - 1][s - 1] - 1.0 : -1.0;
      const double fd = d > 0 ? a[d - 1][d - 1] - 1.0 : -1.0;
      mendelian = 0.5 - 0.25 * (fs + fd);
    } else {
      mendelian = 1.0 - 0.25 * ((s > 0) + (d > 0));
    }
    const double ss = s > 0 ? a[s - 1][s - 1] : 0.0, dd = d > 0 ? a[d - 1][d - 1] : 0.0;
    const double sd = s > 0 && d > 0 ? a[s - 1][d - 1] : 0.0;
    a[i][i] = mendelian + 0.25 * (ss + dd + 2.0 * sd);
  }
  return a;
}
