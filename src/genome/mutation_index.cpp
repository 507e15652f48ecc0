// Allele re-indexing: drops the codes no record carries, renumbers the others from 1 in
// ascending order and keeps each allele's label, one locus per step on a worker pool.
#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#include "foundation/messages.h"
#include "sim/mutation_types.h"
#include "system/work_queue.h"

template <class T>
void CMutation<T>::IndexAlleles(SRec<T>* recs, int n, bool all) {
  Progress("Indexing alleles ...");
  CThread_WQ wq(0, static_cast<unsigned long>(NoMrk + NoQTL), NoThreads, 256, 8, 3);
  wq.StartWorkers([this, &wq, recs, n, all] { IndexAlleles_Thread(&wq, recs, n, all); });
  wq.RunWorkerPass(true);
  wq.Terminate();
  Progress(" done.\n");
}

template <class T>
void CMutation<T>::IndexAlleles_Thread(CThread_WQ* wq, SRec<T>* recs, int n, bool all) {
  // Indexed by code; sized for every value a code can take.
  IndexScratch scratch(static_cast<std::size_t>(std::numeric_limits<T>::max()) + 1);
  SWork item;
  while (wq->GetWork(item)) {
    for (unsigned long g = item.First; g < item.Last; ++g)
      IndexLocus(recs, n, static_cast<int>(g), all, scratch);
    wq->FinishItem();
  }
}

template <class T>
void CMutation<T>::IndexFullLocus(SRec<T>* recs, int n, int g) {
  IndexScratch scratch(static_cast<std::size_t>(Loci[g]->NoAllele) + 1);
  IndexLocus(recs, n, g, true, scratch);
}

template <class T>
void CMutation<T>::IndexLocus(SRec<T>* recs, int n, int g, bool all, IndexScratch& s) {
  SLocus<T>* locus = Loci[g];
  const int c0 = locus->Labels[0];
  const int nA = locus->NoAllele;
  if (nA <= c0 && !all) return;

  std::fill(s.Present.begin(), s.Present.begin() + nA + 1, T(0));
  int found = 0;
  for (int j = 0; j < n && found < nA; ++j) {
    const T codesHere[2] = {recs[j].PatHap[0][g], recs[j].MatHap[0][g]};
    for (T c : codesHere) {
      if (c > nA || s.Present[c]) continue;
      s.Present[c] = 1;
      if (++found == nA) break;
    }
  }
  if (found == nA && nA == c0) return;

  int m = 0;
  // With labels, the highest label passes every code created since the last re-indexing,
  // carried or not, so that a later new allele never takes the label of a lost one.
  int maxLabel = AlleleLabel ? locus->MaxLabel + std::max(0, nA - c0) : 0;
  for (int c = 1; c <= nA; ++c) {
    if (!s.Present[c]) continue;
    ++m;
    s.NewCode[c] = static_cast<T>(m);
    int l = m;
    if (AlleleLabel) l = c <= c0 ? locus->Labels[c] : locus->MaxLabel + (c - c0);
    s.Label[m] = static_cast<unsigned short>(l);
    maxLabel = std::max(maxLabel, l);
  }

  locus->MaxLabel = static_cast<unsigned short>(maxLabel);
  locus->NoAllele = static_cast<T>(m);
  unsigned short* labels = new unsigned short[m + 1];
  labels[0] = static_cast<unsigned short>(m);
  std::copy(s.Label.begin() + 1, s.Label.begin() + m + 1, labels + 1);
  delete[] locus->Labels;
  locus->Labels = labels;

  for (int j = 0; j < n; ++j) {
    T& pat = recs[j].PatHap[0][g];
    T& mat = recs[j].MatHap[0][g];
    pat = s.NewCode[pat];
    mat = s.NewCode[mat];
  }
}

template void CMutation<unsigned char>::IndexAlleles(SRec<unsigned char>*, int, bool);
template void CMutation<unsigned short>::IndexAlleles(SRec<unsigned short>*, int, bool);
template void CMutation<unsigned char>::IndexAlleles_Thread(CThread_WQ*, SRec<unsigned char>*,
                                                            int, bool);
template void CMutation<unsigned short>::IndexAlleles_Thread(CThread_WQ*, SRec<unsigned short>*,
                                                             int, bool);
template void CMutation<unsigned char>::IndexFullLocus(SRec<unsigned char>*, int, int);
template void CMutation<unsigned short>::IndexFullLocus(SRec<unsigned short>*, int, int);
