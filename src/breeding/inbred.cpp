// Inbreeding of new pedigree entries. Relationships are traced through the reduced pedigree of
// parents only, several sire families side by side, and only through the ancestors of their
// sires and dams: each offspring's F is half its sire's relationship to its dam.
#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

#include "breeding/relationship_trace.h"
#include "sim/breeding_types.h"
#include "system/work_queue.h"

namespace {

constexpr unsigned long kFamiliesPerItem = 128;

}  // namespace

template <class T>
void CInbred<T>::ComputeF(int id, bool skip) {
  // An identifier without an entry has nothing after it to compute.
  if (id < 1 || id > MaxNoPed || !PedIdx || !PedIdx[id]) return;
  const int start = PedIdx[id]->Seq - 1;

  if (skip) {
    for (int k = start; k < NoPed; ++k) Ped[k]->Rec->F = 0.0;
    return;
  }

  // With an unknown sire the animal cannot be inbred; entries computed earlier stay as they are.
  std::vector<SPedRec<T>*> list;
  for (int k = start; k < NoPed; ++k) {
    SPedRec<T>* e = Ped[k];
    if (e->Sire->Seq == 0)
      e->Rec->F = 0.0;
    else if (e->Rec->F < -0.5)
      list.push_back(e);
  }
  if (list.empty()) return;
  const int n = static_cast<int>(list.size());
  QSortSire(0, n - 1, list.data());

  // Families: runs of entries with the same sire.
  std::vector<int> starts{0};
  for (int d = 0; d + 1 < n; ++d)
    if (list[d]->Sire != list[d + 1]->Sire) starts.push_back(d + 1);

  CThread_WQ queue(0, starts.size(), NoThread > 0 ? NoThread : 1, kFamiliesPerItem, 8, 3);
  queue.StartWorkers([&] { ComputeF_Thread(&queue, list.data(), n, starts.data()); });
  queue.RunWorkerPass(true);
  queue.Terminate();
}

template <class T>
void CInbred<T>::ComputeF_Thread(CThread_WQ* queue, SPedRec<T>** list, int n, int* starts) {
  WithRelationshipTrace(RedPed, RedD, NoRedPed, [&](auto& trace) {
    constexpr int kLanes = std::remove_reference_t<decltype(trace)>::kLanes;
    std::vector<int> dams;
    int sires[kLanes];
    int ends[kLanes];
    SWork item;
    while (queue->GetWork(item)) {
      // kLanes families at a time, one lane each, against all their dams.
      for (unsigned long first = item.First; first < item.Last; first += kLanes) {
        const int lanes = static_cast<int>(std::min<unsigned long>(kLanes, item.Last - first));
        dams.clear();
        for (int j = 0; j < kLanes; ++j) {
          sires[j] = 0;
          if (j >= lanes) continue;
          const SPedRec<T>* sire = list[starts[first + j]]->Sire;
          sires[j] = sire->RedIdx;
          int end = starts[first + j];
          for (; end < n && list[end]->Sire->Seq == sire->Seq; ++end)
            dams.push_back(list[end]->Dam->RedIdx);
          ends[j] = end;
        }
        // Each sire's relationship to each dam; an unknown dam has position 0 and gives F = 0.
        // In lines closed for hundreds of generations rounding can carry it just above 2: F
        // stops at 1.
        trace.Trace(sires, dams.data(), static_cast<int>(dams.size()));
        for (int j = 0; j < lanes; ++j)
          for (int e = starts[first + j]; e < ends[j]; ++e)
            list[e]->Rec->F = std::min(1.0, 0.5 * trace.Value(j, list[e]->Dam->RedIdx));
        trace.Clear();
      }
      queue->FinishItem();
    }
  });
}

// Middle pivot; the scans stop at keys not below / not above the pivot and equal keys are
// swapped. The smaller part is sorted by recursion and the larger in the loop, which keeps the
// stack shallow and gives the same partitions as recursing on the left part.
template <class T>
void CInbred<T>::QSortSire(int left, int right, SPedRec<T>** list) {
  auto key = [list](int k) { return list[k]->Sire->Seq; };
  while (left < right) {
    const int pivot = key((left + right) / 2);
    int i = left, j = right;
    do {
      while (key(i) < pivot) ++i;
      while (pivot < key(j)) --j;
      if (i <= j) {
        std::swap(list[i], list[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - left < right - i) {
      if (left < j) QSortSire(left, j, list);
      left = i;
    } else {
      if (i < right) QSortSire(i, right, list);
      right = j;
    }
  }
}

template void CInbred<unsigned char>::ComputeF(int, bool);
template void CInbred<unsigned short>::ComputeF(int, bool);
template void CInbred<unsigned char>::ComputeF_Thread(CThread_WQ*, SPedRec<unsigned char>**, int,
                                                      int*);
template void CInbred<unsigned short>::ComputeF_Thread(CThread_WQ*, SPedRec<unsigned short>**, int,
                                                       int*);
template void CInbred<unsigned char>::QSortSire(int, int, SPedRec<unsigned char>**);
template void CInbred<unsigned short>::QSortSire(int, int, SPedRec<unsigned short>**);
