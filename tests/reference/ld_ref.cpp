#include "reference/ld_ref.h"

#include <algorithm>
#include <cmath>

namespace orvak_ref {
namespace {

// The class of every allele code (index 0 unused), -1 for an allele in no class, and each
// class's frequency. Returns false when the marker is not used.
bool Classes(const LDRefMarker& m, double maft, std::vector<int>& classOf,
             std::vector<double>& freq) {
  const double n = static_cast<double>(m.Codes.size());
  std::vector<double> f(m.NoAllele + 1, 0.0);
  for (int c : m.Codes) f[c] += 1.0;
  for (double& x : f) x /= n;
  // The pool's frequency from its whole count, as for one allele.
  int pooled = 0;
  for (int c : m.Codes)
    if (f[c] < maft) ++pooled;
  const double pool = pooled / n;
  const double bound = maft <= 0.1 ? 0.2 : maft <= 0.25 ? 0.3 : maft + 0.0125 / maft;
  if (pool > 0 && (pool < maft || pool >= bound)) return false;
  classOf.assign(m.NoAllele + 1, -1);
  freq.clear();
  for (int a = 1; a <= m.NoAllele; ++a) {
    if (f[a] >= maft) {
      classOf[a] = static_cast<int>(freq.size());
      freq.push_back(f[a]);
    }
  }
  if (pool > 0) {
    for (int a = 1; a <= m.NoAllele; ++a)
      if (f[a] < maft) classOf[a] = static_cast<int>(freq.size());
    freq.push_back(pool);
  }
  return freq.size() >= 2;
}

int BinOf(double d) {
  const double upper[27] = {0.05, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1,  2,  3, 4,
                            5,    6,   8,   10,  15,  20,  25,  30,  40,  50,  60, 80, 100.000001};
  int b = 0;
  while (d >= upper[b]) ++b;
  return b;
}

}  // namespace

std::vector<LDRefBin> LDDecayByHaplotypes(const std::vector<LDRefMarker>& markers, double maft,
                                          double maxDist) {
  struct Used {
    const LDRefMarker* M;
    std::vector<int> ClassOf;
    std::vector<double> Freq;
  };
  std::vector<Used> used;
  for (const LDRefMarker& m : markers) {
    Used u{&m, {}, {}};
    if (Classes(m, maft, u.ClassOf, u.Freq)) used.push_back(u);
  }

  std::vector<double> sum(27 * 6, 0.0);
  std::vector<LDRefBin> bins(27);
  for (size_t i = 0; i < used.size(); ++i) {
    for (size_t j = i + 1; j < used.size(); ++j) {
      const Used& x = used[i];
      const Used& y = used[j];
      const double d = y.M->Pos - x.M->Pos;
      if (x.M->Chr != y.M->Chr || d > maxDist || d > 100) continue;
      const size_t nh = x.M->Codes.size();
      double dprime = 0, r2 = 0, chi = 0;
      for (size_t a = 0; a < x.Freq.size(); ++a) {
        for (size_t b = 0; b < y.Freq.size(); ++b) {
          double both = 0;
          for (size_t h = 0; h < nh; ++h)
            if (x.ClassOf[x.M->Codes[h]] == static_cast<int>(a) &&
                y.ClassOf[y.M->Codes[h]] == static_cast<int>(b))
              both += 1;
          const double p = x.Freq[a], q = y.Freq[b];
          const double D = both / nh - p * q;
          const double dmax = D < 0 ? std::min(p * q, (1 - p) * (1 - q))
                                    : std::min(p * (1 - q), (1 - p) * q);
          dprime += p * q * std::fabs(D / dmax);
          r2 += D * D / ((1 - p) * (1 - q));
          chi += D * D / (p * q);
        }
      }
      const double x2 = chi / (std::min(x.Freq.size(), y.Freq.size()) - 1);
      const int b = BinOf(d);
      bins[b].NPairs++;
      const double v[3] = {dprime, r2, x2};
      for (int f = 0; f < 3; ++f) {
        sum[b * 6 + f] += v[f];
        sum[b * 6 + 3 + f] += v[f] * v[f];
      }
    }
  }
  for (int b = 0; b < 27; ++b) {
    const int n = bins[b].NPairs;
    if (n == 0) continue;
    double* mean[3] = {&bins[b].MeanDPrime, &bins[b].MeanR2, &bins[b].MeanX2Prime};
    double* sd[3] = {&bins[b].SDDPrime, &bins[b].SDR2, &bins[b].SDX2Prime};
    for (int f = 0; f < 3; ++f) {
      const double s = sum[b * 6 + f], ss = sum[b * 6 + 3 + f];
      *mean[f] = s / n;
      *sd[f] = n > 1 ? std::sqrt(std::max(0.0, (ss - s * s / n) / (n - 1))) : 0.0;
    }
  }
  return bins;
}

}  // namespace orvak_ref
