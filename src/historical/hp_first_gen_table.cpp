// The draw table of generation 0: one entry per locus in haplotype order, with the frequencies a
// draw needs, taken from the locus records once before the sampling pool starts.
#include <cstring>

#include "sim/instantiate.h"
#include "sim/sim_class.h"

namespace {

constexpr unsigned char kCldMrk = 1;
constexpr unsigned char kCldQTL = 2;

}  // namespace

template <class T>
void SimClass<T>::BuildAlleleDraws() {
  HPDraws.Loci.assign(static_cast<std::size_t>(NoLoci), SAlleleDraw{});
  HPDraws.Freqs.clear();
  SAlleleDraw* d = HPDraws.Loci.data();
  for (int c = 0; c < NoChr; ++c) {
    const SChrom<T>& chr = Chrom[c];
    const bool unique = std::strcmp(chr.NmaMode, "unique") == 0;
    const int nLoci = chr.NoMrk + chr.NoQTL;
    for (int k = 0; k < nLoci; ++k, ++d) {
      const SLocus<T>& l = *chr.Loci[k];
      const int n = l.NoAlleleInput;
      d->N = static_cast<unsigned short>(n);
      if ((l.Type == 0 && (chr.CLD & kCldMrk)) || (l.Type == 1 && (chr.CLD & kCldQTL)) ||
          l.Type > 1) {
        d->How = SAlleleDraw::Keep;
      } else if (l.Type == 0 && unique) {
        d->How = SAlleleDraw::Unique;
      } else if (n <= 1) {
        d->How = SAlleleDraw::One;
      } else if (n == 2) {
        d->How = SAlleleDraw::Two;
        d->Cut = l.Freq[0];
      } else {
        d->How = SAlleleDraw::Many;
        d->First = HPDraws.Freqs.size();
        HPDraws.Freqs.insert(HPDraws.Freqs.end(), l.Freq, l.Freq + n);
      }
    }
  }
}

SIM_INSTANTIATE(void, BuildAlleleDraws, ())
