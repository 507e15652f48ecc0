// The approximate method: a parent's EBV comes from simulated progeny-test information, a
// progeny record being worth a + 2e with Var(e) = sigma^2, so n progeny add n * TBV + 2 sigma
// sqrt(n) z and the EBV is that sum regressed by n / (n + k).
#include <cmath>
#include <vector>

#include "foundation/messages.h"
#include "foundation/my_rnd.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

namespace {

template <class T>
double TBVOf(const SRec<T>* r) {
  return r->Polygene + r->QTL;
}

// Updates a parent with x recorded progeny in this generation; t counts its recorded progeny
// over all generations, b is the number of progeny its test is completed to.
template <class T>
void UpdateParent(SRec<T>* r, int x, int t, int b, double sigma, double k) {
  const double tbv = TBVOf(r);
  r->EBVSum += x * (tbv + 2.0 * sigma / std::sqrt(static_cast<double>(x)) * MyRnd.NormalRnd());
  if (t < b) {
    // The missing progeny are simulated afresh each time and never kept in EBVSum.
    const int m = b - t;
    const double z = MyRnd.NormalRnd();
    r->EBV = (r->EBVSum + m * (tbv + 2.0 * sigma / std::sqrt(static_cast<double>(m)) * z)) /
             (b + k);
  } else {
    r->EBV = r->EBVSum / (t + k);
  }
}

}  // namespace

template <class T>
void SimClass<T>::EstimateEBV_Approx(int g, int first, int last) {
  if (g < 1) Abort("EstimateEBV_Approx: EBV for founders cannot be computed in this function.\n");
  CPopulation<T>& p = *CurPop;
  const double sigma = std::sqrt(0.75 * (VarPoly + VarQTL) + VarRes);
  // With h2 = 0, k is infinite and every EBV regresses to 0.
  const double k = (4.0 - H2) / H2;

  // Recorded progeny of this generation per pedigree entry (slot 0: the unknown parent).
  std::vector<int> count(Inbred.NoPed + 1, 0);
  for (int i = first; i <= last; ++i) {
    const SRec<T>& r = p.Anim[i];
    if (!r.HasRec) continue;
    const SPedRec<T>* e = Inbred.PedIdx[r.ID];
    ++count[e->Sire->Seq];
    ++count[e->Dam->Seq];
  }
  auto countOf = [&](const SRec<T>* r) { return count[Inbred.PedIdx[r->ID]->Seq]; };

  for (int s = 0; s < p.Gen[g].NoSires; ++s) {
    SRec<T>* r = p.Sires[s];
    const int x = countOf(r);
    if (x > 0) UpdateParent(r, x, r->NFPrg + (MaleRec ? r->NMPrg : 0), p.MnpMale, sigma, k);
  }
  for (int d = 0; d < p.Gen[g].NoDams; ++d) {
    SRec<T>* r = p.Dams[d];
    const int x = countOf(r);
    if (x > 0) UpdateParent(r, x, r->NFPrg + (MaleRec ? r->NMPrg : 0), p.MnpFemale, sigma, k);
  }

  for (int i = first; i <= last; ++i) {
    SRec<T>& r = p.Anim[i];
    const int u = r.Sex == 1 ? p.MnpMale : p.MnpFemale;
    if (u != 0) {
      const double z = MyRnd.NormalRnd();
      r.EBV = (TBVOf(&r) + 2.0 * sigma / std::sqrt(static_cast<double>(u)) * z) * u / (u + k);
    } else {
      r.EBV = 0.5 * (r.Sire->EBV + r.Dam->EBV);
    }
  }
}

SIM_INSTANTIATE(void, EstimateEBV_Approx, (int, int, int))
