// The pedigree's tables: the identifier index and the by-identifier copies sized once per
// replicate, the entry list and the reduced pedigree of parents per population (or once per
// replicate with joint_pop), and their release.
#include <algorithm>

#include "sim/breeding_types.h"

namespace {

// Reduced-pedigree capacity: every sire and dam slot of generations 1 .. NoGen.
template <class T>
int ParentSlots(const CPopulation<T>& p) {
  int r = 0;
  for (int g = 1; g <= p.NoGen; ++g) r += p.Gen[g].NoSires + p.Gen[g].NoDams;
  return r;
}

// Animals a population can enter: its progeny plus the founders taken from the historical
// population. Founders from recent populations are progeny of their source already.
template <class T>
int PedigreeRoom(const CPopulation<T>& p) {
  int n = p.NoAnim - p.NoFounderMales - p.NoFounderFemales;
  for (int k = 0; k < p.NoFounderGroups; ++k)
    if (!p.Founder[k].Src) n += p.Founder[k].N;
  return n;
}

}  // namespace

template <class T>
void CInbred<T>::AllocMem(CPopulation<T>* pop, int noPop, bool joint) {
  const bool first = MaxNoPed == 0;
  if (first) {
    int room = 0;
    for (int k = 0; k < noPop; ++k) room += PedigreeRoom(pop[k]);
    MaxNoPed = room;
    PedIdx = new SPedRec<T>*[room + 1];
    PedCopy = new SPedRec<T>*[room]();
  } else if (joint) {
    return;  // the replicate's one pedigree goes on
  }

  int entries = 0, parents = 0;
  if (joint) {
    entries = MaxNoPed;
    for (int k = 0; k < noPop; ++k) parents += ParentSlots(pop[k]);
  } else {
    entries = pop->NoAnim;
    parents = ParentSlots(*pop);
  }
  UnknownPed.Seq = 0;
  UnknownPed.RedIdx = 0;
  NoPed = 0;
  NoRedPed = 1;
  Ped = new SPedRec<T>*[entries];
  RedPed = new int[parents + 1][3];
  RedD = new double[parents + 1];
  // Position 0 stands for the unknown parent; nothing reads it, but it is kept defined.
  RedPed[0][0] = RedPed[0][1] = RedPed[0][2] = 0;
  RedD[0] = 0.0;
  std::fill(PedIdx, PedIdx + MaxNoPed + 1, nullptr);
}

template <class T>
void CInbred<T>::FreePed() {
  if (Ped)
    for (int k = 0; k < NoPed; ++k) delete Ped[k];
  delete[] Ped;
  delete[] RedPed;
  delete[] RedD;
  Ped = nullptr;
  RedPed = nullptr;
  RedD = nullptr;
  NoPed = 0;
  NoRedPed = 1;
}

template void CInbred<unsigned char>::AllocMem(CPopulation<unsigned char>*, int, bool);
template void CInbred<unsigned short>::AllocMem(CPopulation<unsigned short>*, int, bool);
template void CInbred<unsigned char>::FreePed();
template void CInbred<unsigned short>::FreePed();
