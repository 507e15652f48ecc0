#pragma once
// Homozygous loci of one animal, counted without a branch per locus so that the loop vectorises:
// the equal loci of each chromosome minus the equal loci that the per-locus mask marks as QTL.
// Historical generations and newborns both count this way.
#include "sim/sim_class.h"

// Markers into count[0] and QTL into count[1]; qtl[h] is 1 for a QTL and 0 for a marker at
// haplotype index h (SimClass::LocusQTL). A male's X counts in the denominator only: his two X
// copies are equal by construction and say nothing, so it is skipped.
template <class T>
inline void CountHomozygous(const SimClass<T>& sim, const SRec<T>& r, bool male, const char* qtl,
                            int count[2]) {
  count[0] = count[1] = 0;
  const T* pat = r.PatHap[0];
  const T* mat = r.MatHap[0];
  int p = 0;
  for (int c = 0; c < sim.NoChr; ++c) {
    const int nLoci = sim.Chrom[c].NoMrk + sim.Chrom[c].NoQTL;
    if (!(sim.Chrom[c].XChr && male)) {
      int equal = 0, equalQTL = 0;
      for (int k = p; k < p + nLoci; ++k) {
        const int e = pat[k] == mat[k];
        equal += e;
        equalQTL += e & qtl[k];
      }
      count[0] += equal - equalQTL;
      count[1] += equalQTL;
    }
    p += nLoci;
  }
}
