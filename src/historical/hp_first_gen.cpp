// Alleles of the first historical generation, drawn from the replicate's allele frequencies.
#include <cstring>

#include "foundation/my_rnd.h"
#include "foundation/work_queue.h"
#include "sim/sim_class.h"

namespace {

constexpr unsigned char kCldMrk = 1;
constexpr unsigned char kCldQTL = 2;

// The first code whose cumulative frequency exceeds a uniform draw. A draw at or above the
// computed sum of the frequencies (rounding) gives the last allele.
template <class T>
T DrawAllele(const SLocus<T>& locus, CMyRnd& rnd) {
  double u = rnd.genrand_real2();
  int n = locus.NoAlleleInput;
  for (int a = 1; a <= n; ++a) {
    if (locus.Freq[a - 1] > u) return static_cast<T>(a);
    u -= locus.Freq[a - 1];
  }
  return static_cast<T>(n > 0 ? n : 1);
}

}  // namespace

template <class T>
void SimClass<T>::SampleAllele_Thread(CThread_WQ* wq, SRec<T>* recs, int nMales) {
  CMyRnd rnd;
  SWork item;
  while (wq->GetWork(item)) {
    for (unsigned long i = item.First; i < item.Last; ++i) {
      rnd.init_genrand(wq->Seeds[i]);
      SRec<T>& r = recs[i];
      for (int c = 0; c < NoChr; ++c) {
        const SChrom<T>& chr = Chrom[c];
        int nLoci = chr.NoMrk + chr.NoQTL;
        bool unique = std::strcmp(chr.NmaMode, "unique") == 0;
        T* pat = r.PatHap[c];
        T* mat = r.MatHap[c];
        for (int k = 0; k < nLoci; ++k) {
          const SLocus<T>& l = *chr.Loci[k];
          if (l.Type == 0 && !(chr.CLD & kCldMrk)) {
            if (unique) {
              pat[k] = static_cast<T>(2 * i + 1);
              mat[k] = static_cast<T>(2 * i + 2);
            } else {
              pat[k] = DrawAllele(l, rnd);
              mat[k] = DrawAllele(l, rnd);
            }
          } else if (l.Type == 1 && !(chr.CLD & kCldQTL)) {
            pat[k] = DrawAllele(l, rnd);
            mat[k] = DrawAllele(l, rnd);
          }
        }
        // A male carries two equal copies of one X.
        if (chr.XChr && i < static_cast<unsigned long>(nMales))
          std::memcpy(pat, mat, static_cast<std::size_t>(nLoci) * sizeof(T));
      }
    }
    wq->IsFinished();
  }
}

template void SimClass<unsigned char>::SampleAllele_Thread(CThread_WQ*, SRec<unsigned char>*, int);
template void SimClass<unsigned short>::SampleAllele_Thread(CThread_WQ*, SRec<unsigned short>*,
                                                            int);
