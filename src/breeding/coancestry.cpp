// Sire-by-dam coancestry matrices for the coancestry mating designs. One tracing per sire gives
// his additive relationship to every animal of the traced pedigree at once, several sires side
// by side; the sire rows are spread over a worker pool. Workers write only their own rows and
// their own vector.
#include <algorithm>
#include <type_traits>
#include <vector>

#include "breeding/relationship_trace.h"
#include "sim/breeding_types.h"
#include "system/work_queue.h"

namespace {

constexpr unsigned long kRowsPerItem = 128;

// The identifier of a copy's parent; 0 for the unknown parent and for a parent without a copy.
template <class T>
int ParentId(const SPedRec<T>* parent) {
  return parent ? parent->Seq : 0;
}

}  // namespace

template <class T>
void CInbred<T>::CreateA(CPopulation<T>* pop, int g, const SMD<T>* mating, double** C) {
  const int nSires = pop->Gen[g].NoSires;
  if (nSires <= 0) return;
  CThread_WQ queue(0, nSires, NoThread > 0 ? NoThread : 1, kRowsPerItem, 8, 3);
  queue.StartWorkers([&] { CreateA_Thread(&queue, pop, g, mating, C); });
  queue.RunWorkerPass(true);
  queue.Terminate();
}

template <class T>
void CInbred<T>::CreateA_Thread(CThread_WQ* queue, CPopulation<T>* pop, int g,
                                const SMD<T>* mating, double** C) {
  const int nDams = pop->Gen[g].NoDams;
  std::vector<int> dams(nDams);
  for (int j = 0; j < nDams; ++j) dams[j] = PedIdx[mating[j].Dam->ID]->RedIdx;
  WithRelationshipTrace(RedPed, RedD, NoRedPed, [&](auto& trace) {
    constexpr int kLanes = std::remove_reference_t<decltype(trace)>::kLanes;
    int sires[kLanes];
    SWork item;
    while (queue->GetWork(item)) {
      // kLanes sire rows at a time, one lane each.
      for (unsigned long first = item.First; first < item.Last; first += kLanes) {
        const int lanes = static_cast<int>(std::min<unsigned long>(kLanes, item.Last - first));
        for (int l = 0; l < kLanes; ++l)
          sires[l] = l < lanes ? PedIdx[pop->Sires[first + l]->ID]->RedIdx : 0;
        trace.Trace(sires, dams.data(), nDams);
        for (int l = 0; l < lanes; ++l) {
          double* row = C[first + l];
          for (int j = 0; j < nDams; ++j) row[j] = 0.5 * trace.Value(l, dams[j]);
        }
        trace.Clear();
      }
      queue->FinishItem();
    }
  });
}

template <class T>
void CInbred<T>::CreateA_FromCPed(CPopulation<T>* pop, int g, const SMD<T>* mating, double** C,
                                  int maxId) {
  const int nSires = pop->Gen[g].NoSires;
  if (nSires <= 0) return;
  // Mendelian sampling variance by identifier, as if no parent were inbred: 0.5 with both
  // parents known, 0.75 with one (an animal's own relationship stays 1), 1 with none. An
  // identifier without a copy (given to an animal that has not entered a pedigree yet) is an
  // unrelated base animal.
  std::vector<double> mendelian(maxId + 1, 1.0);
  for (int id = 1; id <= maxId; ++id) {
    const SPedRec<T>* c = id <= MaxNoPed ? PedCopy[id - 1] : nullptr;
    if (!c) continue;
    const int known = (ParentId(c->Sire) > 0) + (ParentId(c->Dam) > 0);
    mendelian[id] = 1.0 - 0.25 * known;
  }
  CThread_WQ queue(0, nSires, NoThread > 0 ? NoThread : 1, kRowsPerItem, 8, 3);
  queue.StartWorkers(
      [&] { CreateA_FromCPed_Thread(&queue, pop, g, mating, C, maxId, mendelian.data()); });
  queue.RunWorkerPass(true);
  queue.Terminate();
}

template <class T>
void CInbred<T>::CreateA_FromCPed_Thread(CThread_WQ* queue, CPopulation<T>* pop, int g,
                                         const SMD<T>* mating, double** C, int maxId,
                                         const double* mendelian) {
  const int nDams = pop->Gen[g].NoDams;
  // Parents of every identifier, read once per worker; 0 stands for unknown or uncopied.
  std::vector<int> sireOf(maxId + 1, 0), damOf(maxId + 1, 0);
  for (int id = 1; id <= maxId; ++id) {
    const SPedRec<T>* c = id <= MaxNoPed ? PedCopy[id - 1] : nullptr;
    if (!c) continue;
    sireOf[id] = ParentId(c->Sire);
    damOf[id] = ParentId(c->Dam);
  }
  // Indexed by identifier; x[0] stands for unknown parents and stays 0.
  std::vector<double> x(maxId + 1, 0.0);
  SWork item;
  while (queue->GetWork(item)) {
    std::fill(x.begin(), x.end(), 0.0);
    for (unsigned long i = item.First; i < item.Last; ++i) {
      const int k = pop->Sires[i]->ID;
      x[k] = 1.0;
      for (int p = k; p >= 1; --p) {
        if (!(x[p] > 0.0)) continue;
        if (sireOf[p] > 0) x[sireOf[p]] += 0.5 * x[p];
        if (damOf[p] > 0) x[damOf[p]] += 0.5 * x[p];
        x[p] *= mendelian[p];
      }
      for (int l = 1; l <= maxId; ++l) {
        x[l] += 0.5 * x[sireOf[l]];
        x[l] += 0.5 * x[damOf[l]];
      }
      double* row = C[i];
      for (int j = 0; j < nDams; ++j) row[j] = 0.5 * x[mating[j].Dam->ID];
      std::fill(x.begin(), x.end(), 0.0);
    }
    queue->FinishItem();
  }
}

#define COANCESTRY_INSTANTIATE(T)                                                              \
  template void CInbred<T>::CreateA(CPopulation<T>*, int, const SMD<T>*, double**);             \
  template void CInbred<T>::CreateA_Thread(CThread_WQ*, CPopulation<T>*, int, const SMD<T>*,    \
                                           double**);                                          \
  template void CInbred<T>::CreateA_FromCPed(CPopulation<T>*, int, const SMD<T>*, double**,     \
                                             int);                                             \
  template void CInbred<T>::CreateA_FromCPed_Thread(CThread_WQ*, CPopulation<T>*, int,          \
                                                    const SMD<T>*, double**, int, const double*);

COANCESTRY_INSTANTIATE(unsigned char)
COANCESTRY_INSTANTIATE(unsigned short)
