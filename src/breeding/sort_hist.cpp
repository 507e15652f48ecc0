// Ordering of the last historical generation for one founder group.
#include "foundation/messages.h"
#include "sim/breeding_types.h"
#include "sim/hist_pop_types.h"

template <class T>
void CSort<T>::SortLHG(SHistPop<T>* hp, ESCDesign design, bool high, bool maleRec) {
  const int n = hp->Size[hp->NoPoints - 1];
  SRec<T>** list = hp->List;
  switch (design) {
    case DesignRnd:
      ShufflePar(n, list);
      break;
    case DesignPhen:
      // Males carry no phenotype without male records: shuffled first, they come in random
      // order among themselves.
      if (!maleRec) ShufflePar(n, list);
      ParentsPhenQSort(list, 0, n - 1, high);
      break;
    case DesignTBV:
      ParentsTBVQSort(list, 0, n - 1, high);
      break;
    case DesignEBV:
      Abort("Breeding values cannot be estimated for historical generation. Choose another "
            "selection method.\n");
    default:
      break;
  }
}

template void CSort<unsigned char>::SortLHG(SHistPop<unsigned char>*, ESCDesign, bool, bool);
template void CSort<unsigned short>::SortLHG(SHistPop<unsigned short>*, ESCDesign, bool, bool);
