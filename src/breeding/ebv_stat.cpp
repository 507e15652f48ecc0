// Statistics of estimated breeding values: mean, standard deviation and the correlations of
// EBV with TBV over a generation, each sex, and the generation's sires and dams.
#include <cmath>
#include <vector>

#include "sim/instantiate.h"
#include "sim/sim_class.h"

namespace {

template <class T>
double TBVOf(const SRec<T>* r) {
  return r->Polygene + r->QTL;
}

// Correlation of EBV and TBV over the listed records around their own means; 0 for an empty
// list (or one without variation).
template <class T>
double Correlation(const std::vector<const SRec<T>*>& list) {
  if (list.empty()) return 0.0;
  double meanE = 0.0, meanT = 0.0;
  for (const SRec<T>* r : list) {
    meanE += r->EBV;
    meanT += TBVOf(r);
  }
  meanE /= list.size();
  meanT /= list.size();
  double cross = 0.0, ssT = 0.0, ssE = 0.0;
  for (const SRec<T>* r : list) {
    const double de = r->EBV - meanE, dt = TBVOf(r) - meanT;
    cross += de * dt;
    ssT += dt * dt;
    ssE += de * de;
  }
  return cross / (std::sqrt(ssT * ssE) + 1e-20);
}

template <class T>
std::vector<const SRec<T>*> FirstOf(SRec<T>* const* list, int n) {
  return std::vector<const SRec<T>*>(list, list + (list ? n : 0));
}

}  // namespace

template <class T>
void SimClass<T>::StoreEBVStat(int row, int first, int last, bool parents) {
  CPopulation<T>& p = *CurPop;
  SGenStat& st = p.Stat[row];
  const int n = last - first + 1;
  if (n <= 0) return;

  std::vector<const SRec<T>*> all, males, females;
  double sum = 0.0;
  for (int i = first; i <= last; ++i) {
    const SRec<T>* r = &p.Anim[i];
    all.push_back(r);
    (r->Sex == 1 ? males : females).push_back(r);
    sum += r->EBV;
  }
  st.AccAll = Correlation(all);
  st.AccMale = Correlation(males);
  st.AccFemale = Correlation(females);
  if (parents) {
    st.AccSire = Correlation(FirstOf(p.Sires, p.Gen[row].NoSires));
    st.AccDam = Correlation(FirstOf(p.Dams, p.Gen[row].NoDams));
  }

  // The row starts at 0 in every replicate, so the sum makes it the mean.
  st.EBVMean += sum / n;
  double ss = 0.0;
  for (const SRec<T>* r : all) ss += (r->EBV - st.EBVMean) * (r->EBV - st.EBVMean);
  // A single animal has no spread: its SD is stored as 0 rather than 0/0.
  st.EBVSD = std::sqrt(st.EBVSD + (n > 1 ? ss / (n - 1) : 0.0));
}

SIM_INSTANTIATE(void, StoreEBVStat, (int, int, int, bool))
