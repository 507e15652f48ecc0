// Means and standard deviations of a generation's animals into its statistics row, and the mean
// and variance of a sum with its sum of squares.
#include <cmath>

#include "sim/instantiate.h"
#include "sim/sim_class.h"

template <class T>
void SimClass<T>::ComputeMeanVar(int row, int first, int last) {
  const CPopulation<T>& p = *CurPop;
  SGenStat& s = p.Stat[row];
  const SRec<T>* a = p.Anim;
  const int n = last - first + 1;
  if (n <= 0) return;

  // Only females have records without male records; the Overall row counts its recorded animals.
  int r = n;
  if (!MaleRec) {
    if (row == p.NoGen + 1) {
      r = 0;
      for (int i = first; i <= last; ++i) r += a[i].HasRec ? 1 : 0;
    } else {
      r = s.NFemale;
    }
  }

  // Means term by term; animals without a record carry a zero phenotype and residual. A range
  // without records keeps phenotype and residual at 0.
  for (int i = first; i <= last; ++i) {
    const SRec<T>& x = a[i];
    if (x.F > 0) {
      s.NInbred += 1;
      s.SumF += x.F;
      s.SumF2 += x.F * x.F;
    }
    s.HomoMean += x.Homo / n;
    s.PolyMean += x.Polygene / n;
    s.QTLMean += x.QTL / n;
    s.TBVMean += (x.Polygene + x.QTL) / n;
    if (r > 0) {
      s.PhenMean += x.Phen / r;
      s.ResMean += x.Res / r;
    }
  }

  // A single animal (or a single record) has SD 0 rather than a division by zero.
  if (n > 1) {
    for (int i = first; i <= last; ++i) {
      const SRec<T>& x = a[i];
      const double tbv = x.Polygene + x.QTL;
      s.HomoSD += (x.Homo - s.HomoMean) * (x.Homo - s.HomoMean) / (n - 1);
      s.PolySD += (x.Polygene - s.PolyMean) * (x.Polygene - s.PolyMean) / (n - 1);
      s.QTLSD += (x.QTL - s.QTLMean) * (x.QTL - s.QTLMean) / (n - 1);
      s.TBVSD += (tbv - s.TBVMean) * (tbv - s.TBVMean) / (n - 1);
      if (r > 1 && x.HasRec) {
        s.PhenSD += (x.Phen - s.PhenMean) * (x.Phen - s.PhenMean) / (r - 1);
        s.ResSD += (x.Res - s.ResMean) * (x.Res - s.ResMean) / (r - 1);
      }
    }
  }
  s.HomoSD = std::sqrt(s.HomoSD);
  s.PolySD = std::sqrt(s.PolySD);
  s.QTLSD = std::sqrt(s.QTLSD);
  s.TBVSD = std::sqrt(s.TBVSD);
  s.PhenSD = std::sqrt(s.PhenSD);
  s.ResSD = std::sqrt(s.ResSD);
}

template <class T>
void SimClass<T>::GetMeanVar(SSumSS& s, int n) {
  double mean = 0.0, var = 0.0;
  if (n >= 2) {
    const double d = s.SumSq - s.Sum * s.Sum / n;
    var = d > 0.0 ? d / (n - 1) : 0.0;
    mean = s.Sum / n;
  } else if (n == 1) {
    mean = s.Sum;
  }
  s.Sum = std::fabs(mean) < 1e-12 ? 0.0 : mean;
  s.SumSq = var;
}

SIM_INSTANTIATE(void, ComputeMeanVar, (int, int, int))
SIM_INSTANTIATE(void, GetMeanVar, (SSumSS&, int))
