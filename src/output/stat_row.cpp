// Helpers shared by the statistics rows, the statistics file and the sums over replicates.
#include "output/stat_row.h"

#include <cmath>
#include <limits>

void ClearStatRow(SGenStat& s) {
  s.NInbred = 0;
  s.SumF = s.SumF2 = 0.0;
  s.NMale = s.NFemale = 0;
  s.NCulledSires = s.NCulledDams = 0;
  s.NSelectedMales = s.NSelectedFemales = 0;
  s.HomoMean = s.HomoSD = 0.0;
  s.PhenMean = s.PhenSD = 0.0;
  s.PolyMean = s.PolySD = 0.0;
  s.QTLMean = s.QTLSD = 0.0;
  s.ResMean = s.ResSD = 0.0;
  s.TBVMean = s.TBVSD = 0.0;
  s.EBVMean = s.EBVSD = 0.0;
  s.AccAll = s.AccMale = s.AccFemale = s.AccSire = s.AccDam = 0.0;
  s.NMissMrk = s.NMissQTL = s.NErrMrk = s.NErrQTL = 0;
}

SMeanSD MeanSDFromSums(int n, double s1, double s2) {
  if (n < 1) return {0.0, 0.0};
  const double mean = s1 / n;
  if (n == 1) return {mean, 0.0};
  // A value equal in every animal leaves a rounding residue of a few ulps of s2 for each value
  // summed, which would print as an SD of 0.00000001; like the standard error, it is taken as 0.
  const double u = s2 - s1 * s1 / n;
  const double noise = 4.0 * n * std::numeric_limits<double>::epsilon() * std::fabs(s2);
  return {mean, u > noise ? std::sqrt(u / (n - 1)) : 0.0};
}

void MeanAndSE(SSumSS& s, int r) {
  if (r < 2) {
    s.Sum = r > 0 ? s.Sum / r : 0.0;
    s.SumSq = 0.0;
    return;
  }
  // A statistic equal in every replicate leaves a rounding residue of a few ulps of the sum of
  // squares in U, which would print as a standard error of 0.00000001; it is taken as 0.
  const double u = s.SumSq - s.Sum * s.Sum / r;
  const double noise = 4.0 * r * std::numeric_limits<double>::epsilon() * std::fabs(s.SumSq);
  s.SumSq = u > noise ? std::sqrt(u / (r - 1)) / std::sqrt(static_cast<double>(r)) : 0.0;
  s.Sum /= r;
}
