// Orderings of parent and candidate lists. Every ordering puts the animals to keep or to take
// first; culling removes the last-placed parents, selection takes the first-placed candidates.
#include <utility>

#include "foundation/my_rnd.h"
#include "sim/breeding_types.h"
#include "sim/population_types.h"
#include "sim/rec.h"

namespace {

template <class T>
double PhenOf(const SRec<T>* r) { return r->Phen; }
template <class T>
double TBVOf(const SRec<T>* r) { return r->QTL + r->Polygene; }
template <class T>
double EBVOf(const SRec<T>* r) { return r->EBV; }
template <class T>
double GenOf(const SRec<T>* r) { return r->Gen; }

// Partition-exchange sort of list[left .. right] by key, largest first when high. The pivot is
// the middle entry's key; entries equal to it stop both scans and are exchanged, so equal keys
// do not keep their order.
template <class T, class Key>
void KeyQSort(SRec<T>** list, int left, int right, bool high, Key key) {
  for (;;) {
    const double pivot = key(list[(left + right) / 2]);
    int i = left, j = right;
    do {
      if (high) {
        while (key(list[i]) > pivot && i < right) ++i;
        while (key(list[j]) < pivot && j > left) --j;
      } else {
        while (key(list[i]) < pivot && i < right) ++i;
        while (key(list[j]) > pivot && j > left) --j;
      }
      if (i <= j) {
        std::swap(list[i], list[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (left < j) KeyQSort(list, left, j, high, key);
    if (i >= right) return;
    left = i;
  }
}

// Shuffles list[first .. last]: from the end, one uniform per position k, swapped with a
// position drawn among first .. k.
template <class T>
void ShuffleRange(SRec<T>** list, int first, int last) {
  for (int k = last; k > first; --k) {
    int j = first + static_cast<int>(MyRnd.genrand_real2() * (k - first + 1));
    if (j > k) j = k;
    std::swap(list[k], list[j]);
  }
}

}  // namespace

template <class T>
void CSort<T>::ShufflePar(int n, SRec<T>** list) {
  if (n < 2) return;
  ShuffleRange(list, 0, n - 1);
}

template <class T>
void CSort<T>::ParentsPhenQSort(SRec<T>** list, int left, int right, bool high) {
  if (left < right) KeyQSort(list, left, right, high, PhenOf<T>);
}

template <class T>
void CSort<T>::ParentsTBVQSort(SRec<T>** list, int left, int right, bool high) {
  if (left < right) KeyQSort(list, left, right, high, TBVOf<T>);
}

template <class T>
void CSort<T>::ParentsEBVQSort(SRec<T>** list, int left, int right, bool high) {
  if (left < right) KeyQSort(list, left, right, high, EBVOf<T>);
}

template <class T>
void CSort<T>::ParentsGenQSort(SRec<T>** list, int left, int right) {
  if (left < right) KeyQSort(list, left, right, true, GenOf<T>);
}

template <class T>
void CSort<T>::PhenQSort(int left, int right, bool high) {
  ParentsPhenQSort(Pop->Cand, left, right, high);
}

template <class T>
void CSort<T>::TBVQSort(int left, int right, bool high) {
  ParentsTBVQSort(Pop->Cand, left, right, high);
}

template <class T>
void CSort<T>::EBVQSort(int left, int right, bool high) {
  ParentsEBVQSort(Pop->Cand, left, right, high);
}

template <class T>
void CSort<T>::SortParents(CPopulation<T>* pop, int g, bool maleRec, ESCDesign cd,
                           ESCDesign sd) {
  Pop = pop;
  const int S = pop->Gen[g].NoSires, D = pop->Gen[g].NoDams;
  SRec<T>** sires = pop->Sires;
  SRec<T>** dams = pop->Dams;
  const bool high = !pop->CullHigh;
  switch (cd) {
    case DesignRnd:
      ShufflePar(S, sires);
      ShufflePar(D, dams);
      break;
    case DesignPhen:
      if (maleRec)
        ParentsPhenQSort(sires, 0, S - 1, high);
      else
        ShufflePar(S, sires);
      ParentsPhenQSort(dams, 0, D - 1, high);
      break;
    case DesignTBV:
      ParentsTBVQSort(sires, 0, S - 1, high);
      ParentsTBVQSort(dams, 0, D - 1, high);
      break;
    case DesignEBV:
      if (!maleRec && g == 1) ShufflePar(S, sires);
      ParentsEBVQSort(sires, 0, S - 1, high);
      ParentsEBVQSort(dams, 0, D - 1, high);
      break;
    case DesignAge: {
      if (sd == DesignRnd) {
        ShufflePar(S, sires);
        ShufflePar(D, dams);
      }
      ParentsGenQSort(sires, 0, S - 1);
      ParentsGenQSort(dams, 0, D - 1);
      if (sd == DesignRnd) break;
      // Within each generation (a run of equal Gen), the selection design orders.
      const bool selHigh = pop->SelHigh;
      auto orderRun = [&](SRec<T>** list, int a, int b, bool phenSorts) {
        switch (sd) {
          case DesignPhen:
            if (phenSorts)
              ParentsPhenQSort(list, a, b, selHigh);
            else
              ShufflePar(b - a + 1, list + a);
            break;
          case DesignTBV:
            ParentsTBVQSort(list, a, b, selHigh);
            break;
          case DesignEBV:
            ParentsEBVQSort(list, a, b, selHigh);
            break;
          default:
            break;
        }
      };
      auto orderRuns = [&](SRec<T>** list, int n, bool phenSorts) {
        if (n <= 1) return;
        int c = 0;
        for (int i = 0; i <= n - 2; ++i) {
          if (list[i]->Gen != list[i + 1]->Gen) {
            orderRun(list, c, i, phenSorts);
            c = i + 1;
          }
          if (i == n - 2) orderRun(list, c, n - 1, phenSorts);
        }
      };
      orderRuns(sires, S, maleRec);
      orderRuns(dams, D, true);
      break;
    }
    default:
      break;
  }
}

template <class T>
void CSort<T>::SortRP(CPopulation<T>* pop, int first, int last, bool maleRec, ESCDesign sd) {
  Pop = pop;
  for (int k = first; k <= last; ++k) pop->Cand[k] = &pop->Anim[k];
  const bool high = pop->SelHigh;
  switch (sd) {
    case DesignRnd:
      ShuffleRange(pop->Cand, first, last);
      break;
    case DesignPhen:
      if (!maleRec) ShuffleRange(pop->Cand, first, last);
      PhenQSort(first, last, high);
      break;
    case DesignTBV:
      TBVQSort(first, last, high);
      break;
    case DesignEBV:
      if (!maleRec && first == 0 && last > 0) ShuffleRange(pop->Cand, 0, last);
      EBVQSort(first, last, high);
      break;
    default:
      break;
  }
}

template struct CSort<unsigned char>;
template struct CSort<unsigned short>;
