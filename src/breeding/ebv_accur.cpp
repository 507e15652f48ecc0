// EBV drawn around the TBV with a given accuracy r: EBV = r * TBV + sqrt(VA - r^2 VA) * z,
// then shifted so that the range's mean EBV is its mean TBV.
#include <algorithm>
#include <cmath>

#include "breeding/ebv_accur.h"
#include "foundation/my_rnd.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

double AccurEBV(double tbv, double v, double r, double va, double z) {
  // With no variance there is nothing to scale (TBV / sqrt(0)); only the noise term remains.
  const double scaled = v > 0.0 ? tbv / std::sqrt(v) * (r * std::sqrt(va)) : 0.0;
  return scaled + std::sqrt(std::max(0.0, va - r * r * va)) * z;
}

template <class T>
void SimClass<T>::EstimateEBV_P_Accur(int first, int last) {
  CPopulation<T>& p = *CurPop;
  const double va = p.VarA;
  if (p.Accur > -1.0) {
    for (int i = first; i <= last; ++i) {
      SRec<T>& a = p.Anim[i];
      a.EBV = AccurEBV(a.Polygene + a.QTL, va, p.Accur, va, MyRnd.NormalRnd());
    }
  } else if (p.AccurMale > -1.0) {
    for (int i = first; i <= last; ++i) {
      SRec<T>& a = p.Anim[i];
      const double r = a.Sex == 1 ? p.AccurMale : p.AccurFemale;
      a.EBV = AccurEBV(a.Polygene + a.QTL, va, r, va, MyRnd.NormalRnd());
    }
  }
  if (first > last) return;
  double meanT = 0.0, meanE = 0.0;
  for (int i = first; i <= last; ++i) {
    meanT += p.Anim[i].Polygene + p.Anim[i].QTL;
    meanE += p.Anim[i].EBV;
  }
  const int n = last - first + 1;
  const double shift = meanT / n - meanE / n;
  for (int i = first; i <= last; ++i) p.Anim[i].EBV += shift;
}

SIM_INSTANTIATE(void, EstimateEBV_P_Accur, (int, int))
