// Alleles of the first historical generation, drawn from the replicate's allele frequencies
// through the draw table of BuildAlleleDraws.
#include <cstring>

#include "foundation/my_rnd.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"
#include "system/seed_ahead.h"
#include "system/work_queue.h"

namespace {

// The first code whose cumulative frequency exceeds a uniform draw, the frequencies taken off
// the draw one by one. A draw at or above the computed sum of the frequencies (rounding) gives
// the last allele. With two alleles that is code 1 below the first frequency, else code 2.
template <class T>
T DrawAllele(const SAlleleDraw& d, const double* freqs, CMyRnd& rnd) {
  double u = rnd.genrand_real2();
  switch (d.How) {
    case SAlleleDraw::Two:
      return static_cast<T>(2 - (d.Cut > u));
    case SAlleleDraw::Many: {
      const double* f = freqs + d.First;
      for (int a = 0; a < d.N; ++a) {
        if (f[a] > u) return static_cast<T>(a + 1);
        u -= f[a];
      }
      return static_cast<T>(d.N);
    }
    default:
      return 1;
  }
}

}  // namespace

template <class T>
void SimClass<T>::SampleAllele_Thread(CThread_WQ* wq, SRec<T>* recs, int nMales) {
  const SAlleleDraw* draws = HPDraws.Loci.data();
  const double* freqs = HPDraws.Freqs.data();
  CSeedAhead seeded;
  SWork item;
  while (wq->GetWork(item)) {
    for (unsigned long i = item.First; i < item.Last; ++i) {
      CMyRnd& rnd = seeded.For(wq->Seeds, i, item.Last);
      SRec<T>& r = recs[i];
      // Chromosome after chromosome in map order: the order of the draws.
      T* pat = r.PatHap[0];
      T* mat = r.MatHap[0];
      const T uniquePat = static_cast<T>(2 * i + 1), uniqueMat = static_cast<T>(2 * i + 2);
      for (int k = 0; k < NoLoci; ++k) {
        const SAlleleDraw& d = draws[k];
        if (d.How == SAlleleDraw::Keep) continue;
        if (d.How == SAlleleDraw::Unique) {
          pat[k] = uniquePat;
          mat[k] = uniqueMat;
        } else {
          pat[k] = DrawAllele<T>(d, freqs, rnd);
          mat[k] = DrawAllele<T>(d, freqs, rnd);
        }
      }
      // A male carries two equal copies of one X.
      if (i < static_cast<unsigned long>(nMales))
        for (int c = 0; c < NoChr; ++c)
          if (Chrom[c].XChr)
            std::memcpy(r.PatHap[c], r.MatHap[c],
                        static_cast<std::size_t>(Chrom[c].NoMrk + Chrom[c].NoQTL) * sizeof(T));
    }
    wq->FinishItem();
  }
}

template <class T>
void SimClass<T>::SampleFirstGeneration(SRec<T>* recs) {
  BuildAlleleDraws();
  {
    CThread_WQ wq(0, static_cast<unsigned long>(HistPop.Size[0]), NThread, 256, 8, 3);
    wq.DrawSeeds(MyRnd);
    wq.StartWorkers([&] { SampleAllele_Thread(&wq, recs, HistPop.NMaleFirst); });
    wq.RunWorkerPass(true);
    wq.Terminate();
  }
  HPDraws = SAlleleDraws{};
}

#define FIRST_GEN_INSTANTIATE(T)                                          \
  template void SimClass<T>::SampleAllele_Thread(CThread_WQ*, SRec<T>*, int); \
  template void SimClass<T>::SampleFirstGeneration(SRec<T>*);
FIRST_GEN_INSTANTIATE(unsigned char)
FIRST_GEN_INSTANTIATE(unsigned short)
