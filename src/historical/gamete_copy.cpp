// One gamete of one chromosome: runs of codes from alternating strands.
#include "historical/gamete_copy.h"

#include "genome/gamete.h"

template <class T>
void PlanGamete(std::vector<SCopyRun>& runs, T* dst, const T* start, const T* other,
                const double* pos, int nLoci, const double* xo, int nXo) {
  ForEachGameteRun(dst, start, other, nLoci, [pos](int j) { return pos[j]; }, xo, nXo,
                   [&runs](T* to, const T* from, int count) {
                     if (count > 0)
                       runs.push_back({to, from, static_cast<std::size_t>(count) * sizeof(T)});
                   });
}

template <class T>
void CopyGamete(T* dst, const T* start, const T* other, const double* pos, int nLoci,
                const double* xo, int nXo) {
  CopyGameteRuns(dst, start, other, nLoci, [pos](int j) { return pos[j]; }, xo, nXo);
}

template void PlanGamete<unsigned char>(std::vector<SCopyRun>&, unsigned char*,
                                        const unsigned char*, const unsigned char*,
                                        const double*, int, const double*, int);
template void PlanGamete<unsigned short>(std::vector<SCopyRun>&, unsigned short*,
                                         const unsigned short*, const unsigned short*,
                                         const double*, int, const double*, int);
template void CopyGamete<unsigned char>(unsigned char*, const unsigned char*,
                                        const unsigned char*, const double*, int, const double*,
                                        int);
template void CopyGamete<unsigned short>(unsigned short*, const unsigned short*,
                                         const unsigned short*, const double*, int,
                                         const double*, int);
