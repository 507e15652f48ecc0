#pragma once
// Copying one parent's gamete for one chromosome into a child's haplotype.
#include <algorithm>
#include <cstring>

#include "sim/genome_types.h"

// Copies one parent's gamete for a chromosome of n loci into dst. strands[0] is the parent's
// maternal chromosome, strands[1] its paternal one; the copy starts on `strand` and switches at
// each crossover. A locus exactly at a crossover belongs to the segment before it, crossovers
// before the first locus are ignored, and crossovers in one gap between loci switch in turn
// without copying, so two of them cancel.
template <class T>
inline void CopyGamete(const T* const strands[2], int strand, T* dst, SLocus<T>* const* loci,
                       int n, const double* x, int nx) {
  int start = 0;
  for (int k = 0; k < nx && start < n; ++k) {
    // First locus lying beyond the crossover.
    const int end = static_cast<int>(
        std::upper_bound(loci, loci + n, x[k],
                         [](double v, const SLocus<T>* l) { return v < l->Pos; }) -
        loci);
    if (end == 0) continue;
    std::memcpy(dst + start, strands[strand] + start, (end - start) * sizeof(T));
    strand ^= 1;
    start = end;
  }
  if (start < n) std::memcpy(dst + start, strands[strand] + start, (n - start) * sizeof(T));
}
