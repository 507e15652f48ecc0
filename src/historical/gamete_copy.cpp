// One gamete of one chromosome: runs of codes copied from alternating strands.
#include "historical/gamete_copy.h"

#include <algorithm>
#include <cstring>

template <class T>
void CopyGamete(T* dst, const T* start, const T* other, const double* pos, int nLoci,
                const double* xo, int nXo) {
  if (nLoci <= 0) return;
  const double first = pos[0];
  const T* src = start;
  const T* alt = other;
  int from = 0;
  for (int k = 0; k < nXo && from < nLoci; ++k) {
    double x = xo[k];
    if (x < first) continue;
    // First locus above the crossover, searched only past the loci already copied.
    int end = static_cast<int>(std::upper_bound(pos + from, pos + nLoci, x) - pos);
    if (end == nLoci) break;
    std::memcpy(dst + from, src + from, static_cast<std::size_t>(end - from) * sizeof(T));
    from = end;
    std::swap(src, alt);
  }
  std::memcpy(dst + from, src + from, static_cast<std::size_t>(nLoci - from) * sizeof(T));
}

template void CopyGamete<unsigned char>(unsigned char*, const unsigned char*,
                                        const unsigned char*, const double*, int, const double*,
                                        int);
template void CopyGamete<unsigned short>(unsigned short*, const unsigned short*,
                                         const unsigned short*, const double*, int,
                                         const double*, int);
