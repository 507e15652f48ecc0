#pragma once
// Homozygous loci of one animal, counted without a branch per locus so that the loop vectorises:
// the equal loci of each chromosome minus the equal loci that the per-locus mask marks as QTL.
// Historical generations and newborns both count this way.
#include "sim/sim_class.h"

// Adds the equal pairs among n loci to equal, and those at QTL to equalQTL.
template <class T>
inline void AddEqualLoci(const T* pat, const T* mat, const char* qtl, int n, int& equal,
                         int& equalQTL) {
  for (int k = 0; k < n; ++k) {
    const int e = pat[k] == mat[k];
    equal += e;
    equalQTL += e & qtl[k];
  }
}

// Markers into count[0] and QTL into count[1]; qtl[h] is 1 for a QTL and 0 for a marker at
// haplotype index h (SimClass::LocusQTL). A male's X counts in the denominator only: his two X
// copies are equal by construction and say nothing, so it is skipped. The loci go in blocks of
// a fixed length, whose loop the compiler vectorises at -O2 as well as at -O3.
template <class T>
inline void CountHomozygous(const SimClass<T>& sim, const SRec<T>& r, bool male, const char* qtl,
                            int count[2]) {
  constexpr int kBlock = 64;
  count[0] = count[1] = 0;
  const T* pat = r.PatHap[0];
  const T* mat = r.MatHap[0];
  int p = 0;
  for (int c = 0; c < sim.NoChr; ++c) {
    const int nLoci = sim.Chrom[c].NoMrk + sim.Chrom[c].NoQTL;
    if (!(sim.Chrom[c].XChr && male)) {
      int equal = 0, equalQTL = 0;
      int k = p;
      for (; k + kBlock <= p + nLoci; k += kBlock)
        AddEqualLoci(pat + k, mat + k, qtl + k, kBlock, equal, equalQTL);
      AddEqualLoci(pat + k, mat + k, qtl + k, p + nLoci - k, equal, equalQTL);
      count[0] += equal - equalQTL;
      count[1] += equalQTL;
    }
    p += nLoci;
  }
}
