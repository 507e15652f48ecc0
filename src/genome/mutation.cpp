// Mutation of the historical population: a Poisson number of events per animal and kind of
// locus, spread over the allele slots (two per locus), each slot at most once.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/globals.h"
#include "foundation/my_rnd.h"
#include "sim/mutation_types.h"

template <class T>
void CMutation<T>::Mutate(SRec<T>* recs, int n) {
  for (int i = 0; i < n; ++i) {
    MutateKind(recs, n, recs[i], MrkMutRate, NoMrkSlots, MrkIdx, MrkRecurrent, MrkMutated, NoMrk,
               NoMrkMut, NoMrkMutLost);
    MutateKind(recs, n, recs[i], QTLMutRate, NoQTLSlots, QTLIdx, QTLRecurrent, QTLMutated, NoQTL,
               NoQTLMut, NoQTLMutLost);
  }
}

template <class T>
void CMutation<T>::MutateKind(SRec<T>* recs, int n, SRec<T>& rec, double rate, int slots,
                              const int* idx, bool recurrent, unsigned char* mutated,
                              int entries, uint64_t& applied, uint64_t& lost) {
  if (!(rate > 0.0)) return;
  int k = MyRnd.PoissRnd(rate * slots);
  if (k <= 0) return;
  // Each slot takes at most one event, so a draw above the number of slots is cut to it;
  // otherwise the placement below could never finish.
  k = std::min(k, slots);
  std::memset(mutated, 0, entries);
  const int maxAllele = std::min<int>(_MAXNOALLELE, std::numeric_limits<T>::max());

  for (int placed = 0; placed < k;) {
    int s = static_cast<int>(MyRnd.genrand_real2() * slots);
    if (s > slots - 1) s = slots - 1;
    const int e = s / 2;
    const unsigned char bit = (s % 2 == 0) ? 1 : 2;
    if (mutated[e] & bit) continue;
    mutated[e] |= bit;
    ++placed;
    const int h = idx[e];
    SLocus<T>* locus = Loci[h];
    T* hap = (bit == 1) ? rec.PatHap[0] : rec.MatHap[0];

    if (recurrent) {
      // Uniform over the other known codes.
      const int t = hap[h];
      const int others = locus->NoAllele - 1;
      const double u = MyRnd.genrand_real2();
      if (others < 1) {
        ++lost;  // a single-allele locus has nothing to switch to
        continue;
      }
      int o = static_cast<int>(std::ceil(u * others));
      if (o == 0) o = 1;
      hap[h] = static_cast<T>(o >= t ? o + 1 : o);
      ++applied;
      continue;
    }

    // A full locus may free codes that the current generation no longer carries.
    if (locus->NoAllele >= maxAllele) IndexFullLocus(recs, n, h);
    // With labels, the limit holds for the highest label already promised: the highest given
    // plus one for each code created since the last re-indexing, which that re-indexing turns
    // into labels. It moves with every new allele, so both widths stop at the same event
    // however seldom they re-index, and every label stays a 16-bit value.
    int promised = locus->MaxLabel;
    if (AlleleLabel) promised += std::max(0, locus->NoAllele - locus->Labels[0]);
    if (locus->NoAllele >= maxAllele || promised > kMaxAlleleLabel) {
      ++lost;
      continue;
    }
    locus->NoAllele = static_cast<T>(locus->NoAllele + 1);
    hap[h] = locus->NoAllele;
    ++applied;
  }
}

template void CMutation<unsigned char>::Mutate(SRec<unsigned char>*, int);
template void CMutation<unsigned short>::Mutate(SRec<unsigned short>*, int);
