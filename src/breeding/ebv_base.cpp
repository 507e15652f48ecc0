// Base breeding values of a population's founders at generation 0, and their statistics.
#include <cmath>
#include <unordered_set>
#include <vector>

#include "breeding/ebv_accur.h"
#include "foundation/my_rnd.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

namespace {

struct SMoments {
  int N = 0;
  double Sum = 0.0, SumSq = 0.0;
  void Add(double x) {
    ++N;
    Sum += x;
    SumSq += x * x;
  }
  double Mean() const { return N > 0 ? Sum / N : 0.0; }
  // Sample variance; `single` stands in where one value gives no spread (divisor 0).
  double Var(double single) const {
    return N > 1 ? (SumSq - Sum * Sum / N) / (N - 1) : single;
  }
};

}  // namespace

template <class T>
void SimClass<T>::EstimateEBV_Base() {
  CPopulation<T>& p = *CurPop;
  const EEBVMethod method = p.EBVMethod;
  if (method == EBVNone) return;
  if (method == EBVExternal) {
    InputBV(1, 0, 0, true);
  } else {
    const int c = p.NoFounderMales + p.NoFounderFemales;
    SRec<T>* const f = p.Anim;
    auto tbv = [](const SRec<T>& r) { return r.Polygene + r.QTL; };

    SMoments male, female, all;
    for (int i = 0; i < c; ++i) {
      (f[i].Sex == 1 ? male : female).Add(tbv(f[i]));
      all.Add(tbv(f[i]));
    }
    const double va = p.VarA;
    double vm = va, vf = va, v = va;
    if (p.TrueAv) {
      // A sex with a single founder has no sample variance; it keeps the population's VA.
      vm = male.Var(va);
      vf = female.Var(va);
      v = all.Var(va);
    }

    // Known founders were animals of an earlier population of this replicate, already in the
    // joint pedigree; under the lock they keep the EBV they bring along.
    const bool lock = JointPop && (method == EBVBlup || EBVLock);
    std::unordered_set<int> earlier;
    if (lock)
      for (CPopulation<T>* q = Pop; q != CurPop; ++q)
        for (int r = 0; r < q->NoAnim; ++r) earlier.insert(q->Anim[r].ID);
    auto estimated = [&](const SRec<T>& r) { return !lock || earlier.count(r.ID) == 0; };

    // Shifts the founders of one sex (sex -1: all) so their mean EBV is their mean TBV.
    auto shift = [&](int sex) {
      double sumE = 0.0, sumT = 0.0;
      int n = 0;
      for (int i = 0; i < c; ++i)
        if (sex < 0 || f[i].Sex == sex) {
          sumE += f[i].EBV;
          sumT += tbv(f[i]);
          ++n;
        }
      if (n == 0) return;
      const double d = sumT / n - sumE / n;
      for (int i = 0; i < c; ++i)
        if (sex < 0 || f[i].Sex == sex) f[i].EBV += d;
    };

    if (method == EBVApprox) {
      const double sigma = std::sqrt(0.75 * (VarPoly + VarQTL) + VarRes);
      const double k = (4.0 - H2) / H2;
      for (int i = 0; i < c; ++i) {
        SRec<T>& r = f[i];
        if (!estimated(r)) continue;
        const int kp = r.Sex == 1 ? p.MnpMale : p.MnpFemale;
        if (kp != 0) {
          const double z = MyRnd.NormalRnd();
          r.EBV = (tbv(r) + 2.0 * sigma / std::sqrt(static_cast<double>(kp)) * z) * kp / (kp + k);
        } else {
          r.EBV = r.HasRec ? H2 * r.Phen : 0.0;
        }
      }
      if (!lock) {
        shift(1);
        shift(0);
      }
    } else if (method == EBVBlup) {
      const double den = VarRes + v;
      const double h0 = den > 0.0 ? v / den : 0.0;
      for (int i = 0; i < c; ++i)
        if (estimated(f[i])) f[i].EBV = h0 * f[i].Phen;
    } else if (method == EBVAccur) {
      const bool bySex = !(p.Accur > -1.0) && p.AccurMale > -1.0;
      for (int i = 0; i < c; ++i) {
        SRec<T>& r = f[i];
        if (!estimated(r)) continue;
        const double z = MyRnd.NormalRnd();
        if (!bySex)
          r.EBV = AccurEBV(tbv(r), v, p.Accur, va, z);
        else if (r.Sex == 1)
          r.EBV = AccurEBV(tbv(r), vm, p.AccurMale, va, z);
        else
          r.EBV = AccurEBV(tbv(r), vf, p.AccurFemale, va, z);
      }
      if (!lock) {
        if (!bySex) {
          shift(-1);
        } else {
          shift(1);
          shift(0);
        }
      }
    }
  }
  const int c = p.NoFounderMales + p.NoFounderFemales;
  if (c > 0) StoreEBVStat(0, 0, c - 1, false);
}

SIM_INSTANTIATE(void, EstimateEBV_Base, ())
