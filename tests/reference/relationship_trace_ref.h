#pragma once
// Slow twin of the relationship trace: one column of the additive relationship matrix of the
// reduced pedigree of parents, walked over every position, as inbreeding and the coancestry
// matrices were computed before the trace kept to the ancestors.
#include <vector>

// x (all 0, one entry per reduced position, entry 0 the unknown parent) receives the relationship
// of position k with every position: first up to the ancestors, where x becomes D times the
// column of the inverse of (I - P)', then down to the descendants, parents first.
inline void RefTraceRelationships(std::vector<double>& x, int k, const int (*redPed)[3],
                                  const double* redD, int noRedPed) {
  x[k] = 1.0;
  for (int p = k; p >= 1; --p) {
    if (x[p] == 0.0) continue;
    const int s = redPed[p][0], d = redPed[p][1];
    if (s > 0) x[s] += 0.5 * x[p];
    if (d > 0) x[d] += 0.5 * x[p];
    x[p] *= redD[p];
  }
  for (int l = 1; l < noRedPed; ++l) {
    x[l] += 0.5 * x[redPed[l][0]];
    x[l] += 0.5 * x[redPed[l][1]];
  }
}
