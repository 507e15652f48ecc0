#pragma once
// Slow twin of the first historical generation: every locus record is read where the map order
// points, and each code is drawn by taking the frequencies off the draw in turn.
#include <cstring>

#include "foundation/my_rnd.h"
#include "sim/sim_class.h"

// Generation 0 of records 0..n-1 (the first nMales male) with the element seeds that a
// generator seeded with `seed` gives in record order.
template <class T>
void ReferenceFirstGeneration(const SimClass<T>& sim, SRec<T>* recs, int n, int nMales,
                              unsigned long seed) {
  CMyRnd seeds, rnd;
  seeds.init_genrand(seed);
  auto draw = [&rnd](const SLocus<T>& l) {
    double u = rnd.genrand_real2();
    for (int a = 1; a <= l.NoAlleleInput; ++a) {
      if (l.Freq[a - 1] > u) return static_cast<T>(a);
      u -= l.Freq[a - 1];
    }
    return static_cast<T>(l.NoAlleleInput > 0 ? l.NoAlleleInput : 1);
  };
  for (int i = 0; i < n; ++i) {
    rnd.init_genrand(seeds.RandUInt32());
    for (int c = 0; c < sim.NoChr; ++c) {
      const SChrom<T>& chr = sim.Chrom[c];
      const bool unique = std::strcmp(chr.NmaMode, "unique") == 0;
      T* pat = recs[i].PatHap[c];
      T* mat = recs[i].MatHap[c];
      for (int k = 0; k < chr.NoMrk + chr.NoQTL; ++k) {
        const SLocus<T>& l = *chr.Loci[k];
        const bool drawn = l.Type == 0 ? !(chr.CLD & 1) : !(chr.CLD & 2);
        if (!drawn) continue;
        if (l.Type == 0 && unique) {
          pat[k] = static_cast<T>(2 * i + 1);
          mat[k] = static_cast<T>(2 * i + 2);
        } else {
          pat[k] = draw(l);
          mat[k] = draw(l);
        }
      }
      if (chr.XChr && i < nMales)
        for (int k = 0; k < chr.NoMrk + chr.NoQTL; ++k) pat[k] = mat[k];
    }
  }
}
