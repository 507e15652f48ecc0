#pragma once
// Slow twin of an animal's marker homozygosity: one branch per marker, each marker taken through
// its chromosome's slice of the marker index list, a male's X skipped.
#include "sim/sim_class.h"

template <class T>
int RefMrkHomozy(const SimClass<T>& sim, const SRec<T>& rec) {
  const T* pat = rec.PatHap[0];
  const T* mat = rec.MatHap[0];
  int count = 0;
  for (int c = 0; c < sim.NoChr; ++c) {
    const SChrom<T>& chr = sim.Chrom[c];
    if (chr.XChr && rec.Sex == 1) continue;
    for (int m = 0; m < chr.NoMrk; ++m) {
      const int h = chr.MrkIdx[m];
      if (pat[h] == mat[h]) ++count;
    }
  }
  return count;
}
