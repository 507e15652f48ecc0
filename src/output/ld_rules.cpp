#include "output/ld_rules.h"

#include <algorithm>
#include <cmath>

const double kLDBinLower[kLDBins] = {0,   0.05, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7,
                                     0.8, 0.9,  1,   2,   3,   4,   5,   6,   8,
                                     10,  15,   20,  25,  30,  40,  50,  60,  80};

int LDBinOf(double d) {
  int b = kLDBins - 1;
  while (b > 0 && d < kLDBinLower[b]) --b;
  return b;
}

double LDPoolBound(double maft) {
  if (maft <= 0.1) return 0.2;
  if (maft <= 0.25) return 0.3;
  return maft + 0.05 * 0.25 / maft;
}

int LDAlleleClasses(const int* count, int n, int total, double maft, double* freq) {
  // The pool is held as a whole count and turned into a frequency by one division, like a
  // single allele: a sum of the rare alleles' frequencies can round a pool of exactly maft (or
  // of exactly its bound) to either side of it, depending on the order of the alleles.
  int k = 0, pooled = 0;
  for (int a = 1; a <= n; ++a) {
    const double f = static_cast<double>(count[a]) / total;
    if (f >= maft) {
      freq[a - 1] = f;
      ++k;
    } else {
      freq[a - 1] = 0.0;
      pooled += count[a];
    }
  }
  const double pool = static_cast<double>(pooled) / total;
  freq[n] = pool;
  if (pooled > 0) {
    if (pool < maft || pool >= LDPoolBound(maft)) return 0;
    ++k;
  }
  return k > 1 ? k : 0;
}

LDMeasures LDPairMeasures(const double* p, int ni, int ki, const double* q, int nj, int kj,
                          const int* cell, int stride, int haplotypes) {
  constexpr double kMinFreq = 1e-8;
  double dprime = 0.0, r2 = 0.0, x = 0.0;
  for (int a = 0; a <= ni; ++a) {
    const double pa = p[a];
    if (pa < kMinFreq) continue;
    for (int b = 0; b <= nj; ++b) {
      const double qb = q[b];
      if (qb < kMinFreq) continue;
      const double d = static_cast<double>(cell[a * stride + b]) / haplotypes - pa * qb;
      const double dmax = d < 0 ? std::min(pa * qb, (1 - pa) * (1 - qb))
                                : std::min(pa * (1 - qb), (1 - pa) * qb);
      dprime += pa * qb * std::fabs(d / dmax);
      r2 += d * d / ((1 - pa) * (1 - qb));
      x += d * d / (pa * qb);
    }
  }
  return {dprime, r2, x / (std::min(ki, kj) - 1)};
}
