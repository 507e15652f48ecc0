// One gamete of one chromosome: runs of codes copied from alternating strands.
#include "historical/gamete_copy.h"

#include <algorithm>
#include <cstring>

template <class T>
void CopyGamete(T* dst, const T* start, const T* other, SLocus<T>* const* loci, int nLoci,
                const double* xo, int nXo) {
  if (nLoci <= 0) return;
  const double first = loci[0]->Pos;
  const T* src = start;
  const T* alt = other;
  int from = 0;
  auto below = [](double x, const SLocus<T>* l) { return x < l->Pos; };
  for (int k = 0; k < nXo && from < nLoci; ++k) {
    double x = xo[k];
    if (x < first) continue;
    // First locus above the crossover, searched only past the loci already copied.
    int end = static_cast<int>(std::upper_bound(loci + from, loci + nLoci, x, below) - loci);
    if (end == nLoci) break;
    std::memcpy(dst + from, src + from, static_cast<std::size_t>(end - from) * sizeof(T));
    from = end;
    std::swap(src, alt);
  }
  std::memcpy(dst + from, src + from, static_cast<std::size_t>(nLoci - from) * sizeof(T));
}

template void CopyGamete<unsigned char>(unsigned char*, const unsigned char*,
                                        const unsigned char*, SLocus<unsigned char>* const*, int,
                                        const double*, int);
template void CopyGamete<unsigned short>(unsigned short*, const unsigned short*,
                                         const unsigned short*, SLocus<unsigned short>* const*,
                                         int, const double*, int);
