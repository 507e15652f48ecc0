// Positive and negative assortative mating: sires and dams ranked on one basis (phenotype, true
// or estimated breeding value), the best sires paired with the best (p_assort) or the worst
// (n_assort) dams, in blocks of dams per sire.
#include <cmath>
#include <utility>
#include <vector>

#include "foundation/messages.h"
#include "foundation/my_rnd.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

template <class T>
void SimClass<T>::AssortMatingDesign(int g) {
  CPopulation<T>& p = *CurPop;
  const int nSires = p.Gen[g].NoSires, nDams = p.Gen[g].NoDams;

  void (CSort<T>::*order)(SRec<T>**, int, int, bool);
  switch (p.AssortBasis) {
    case DesignPhen:
      order = &CSort<T>::ParentsPhenQSort;
      break;
    case DesignTBV:
      order = &CSort<T>::ParentsTBVQSort;
      break;
    case DesignEBV:
      order = &CSort<T>::ParentsEBVQSort;
      break;
    default:
      Abort("Unexpected error: in AssortMatingDesign function\n");
  }
  (Sort.*order)(p.Sires, 0, nSires - 1, true);
  (Sort.*order)(p.Dams, 0, nDams - 1, p.MatingDesign == MatingPAssort);

  // Dams per sire; when they do not divide evenly, which sires get the extra dam is drawn.
  const int per = static_cast<int>(std::ceil(static_cast<double>(nDams) / nSires));
  const int rem = nDams % nSires;
  std::vector<int> count(nSires, per);
  if (rem != 0) {
    for (int j = rem; j < nSires; ++j) count[j] = per - 1;
    for (int i = 0; i < nSires; ++i) {
      const double u = MyRnd.genrand_real2();
      const int j = std::min(i + static_cast<int>(u * (nSires - i)), nSires - 1);
      std::swap(count[i], count[j]);
    }
  }

  // The sires in ranked order take consecutive blocks of the ranked dams.
  int t = 0;
  for (int j = 0; j < nSires; ++j)
    for (int k = 0; k < count[j] && t < nDams; ++k, ++t) Mating[t] = {p.Sires[j], j, p.Dams[t], t};
  NoMating = nDams;
}

SIM_INSTANTIATE(void, AssortMatingDesign, (int))
