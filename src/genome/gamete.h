#pragma once
// Copying one parent's gamete for one chromosome into a child's haplotype.
#include <cstddef>
#include <cstring>
#include <utility>

#include "sim/genome_types.h"

// The runs of one gamete of a chromosome's n loci (positions ascending, posAt(j) the position of
// locus j): it starts on strand `src` and switches to the other at each crossover xo[0..nXo-1]
// (ascending). A locus exactly at a crossover belongs to the segment before it, crossovers before
// the first locus are ignored, one at or beyond the last locus changes nothing, and crossovers in
// one gap between loci switch in turn without a run, so two of them cancel. Run ends are found by
// bisection past the loci already placed; each run goes to copy(to, from, count) in locus order
// (a count may be 0).
template <class T, class PosAt, class Copy>
inline void ForEachGameteRun(T* dst, const T* src, const T* alt, int n, PosAt posAt,
                             const double* xo, int nXo, Copy copy) {
  if (n <= 0) return;
  const double first = posAt(0);
  int from = 0;
  for (int k = 0; k < nXo && from < n; ++k) {
    const double x = xo[k];
    if (x < first) continue;
    int lo = from, hi = n;  // first locus above the crossover
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (posAt(mid) <= x)
        lo = mid + 1;
      else
        hi = mid;
    }
    if (lo == n) break;
    copy(dst + from, src + from, lo - from);
    from = lo;
    std::swap(src, alt);
  }
  copy(dst + from, src + from, n - from);
}

// Copies the codes of one gamete into dst, run by run (see ForEachGameteRun).
template <class T, class PosAt>
inline void CopyGameteRuns(T* dst, const T* src, const T* alt, int n, PosAt posAt,
                           const double* xo, int nXo) {
  ForEachGameteRun(dst, src, alt, n, posAt, xo, nXo, [](T* to, const T* from, int count) {
    std::memcpy(to, from, static_cast<std::size_t>(count) * sizeof(T));
  });
}

// One parent's gamete for a chromosome whose loci are given by the locus table: strands[0] is the
// parent's maternal chromosome, strands[1] its paternal one, and the copy starts on `strand`.
template <class T>
inline void CopyGamete(const T* const strands[2], int strand, T* dst, SLocus<T>* const* loci,
                       int n, const double* x, int nx) {
  CopyGameteRuns(dst, strands[strand], strands[strand ^ 1], n,
                 [loci](int j) { return loci[j]->Pos; }, x, nx);
}
