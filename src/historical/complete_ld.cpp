// Generation 0 in complete linkage disequilibrium: on each haplotype every locus of a requested
// kind carries the code of the kind's first locus, and those first codes are drawn without
// replacement from a fixed composition of 2N haplotypes.
#include <algorithm>
#include <vector>

#include "foundation/messages.h"
#include "foundation/my_rnd.h"
#include "historical/complete_ld_counts.h"
#include "sim/sim_class.h"
#include "system/seed_ahead.h"
#include "system/work_queue.h"

namespace {

constexpr unsigned char kCldMrk = 1;
constexpr unsigned char kCldQTL = 2;
constexpr unsigned char kCldJoint = 7;

// Place of the first locus of `type` within the chromosome, or its locus count when none.
template <class T>
int FirstOfType(const SChrom<T>& chr, unsigned char type) {
  const int n = chr.NoMrk + chr.NoQTL;
  for (int k = 0; k < n; ++k)
    if (chr.Loci[k]->Type == type) return k;
  return n;
}

// Fills pool with counts[0] codes 1, counts[1] codes 2, ... and shuffles it with rnd. The counts
// are built to sum to the pool's length; anything else is an internal error.
void FillAndShuffle(std::vector<int>& pool, const int* counts, int nAlleles, const char* code,
                    CMyRnd& rnd) {
  const int twoN = static_cast<int>(pool.size());
  long long total = 0;
  for (int a = 0; a < nAlleles; ++a) total += counts[a];
  if (total != twoN)
    Abort("Internal error. Code %s %d %lld\nPlease report the error to %s\n", code, twoN, total,
          kMaintainerContact);
  int len = 0;
  for (int a = 0; a < nAlleles; ++a)
    for (int c = 0; c < counts[a]; ++c) pool[len++] = a + 1;
  ShuffleInts(pool.data(), twoN, rnd);
}

}  // namespace

template <class T>
void SimClass<T>::GenerateCompleteLD(SRec<T>* recs) {
  const int n = HistPop.Size[0];
  const int twoN = 2 * n;
  for (int c = 0; c < NoChr; ++c) {
    SChrom<T>& chr = Chrom[c];
    const int nLoci = chr.NoMrk + chr.NoQTL;
    const int firstMrk = FirstOfType(chr, 0);
    const int firstQTL = FirstOfType(chr, 1);
    std::vector<int> mrkCounts, qtlCounts;
    if ((chr.CLD & kCldMrk) && firstMrk < nLoci) {
      const SLocus<T>& l = *chr.Loci[firstMrk];
      mrkCounts = CompleteLDCounts(l.Freq, l.NoAlleleInput, twoN, MyRnd);
    }
    if ((chr.CLD & kCldQTL) && firstQTL < nLoci) {
      const SLocus<T>& l = *chr.Loci[firstQTL];
      qtlCounts = CompleteLDCounts(l.Freq, l.NoAlleleInput, twoN, MyRnd);
    }

    // This replicate's request: a kind the chromosome lacks now is left out and the other
    // kind's request stands. Every locus of a chromosome without QTL is a marker, so a joint
    // request is a marker request there, and a QTL request on a chromosome without markers.
    // The statement's value stays as written for the replicates to come, whose loci may differ.
    unsigned char cld = chr.CLD;
    if (cld == kCldJoint) {
      if (firstQTL == nLoci) cld = firstMrk < nLoci ? kCldMrk : 0;
      else if (firstMrk == nLoci) cld = kCldQTL;
    } else {
      if (firstMrk == nLoci) cld &= static_cast<unsigned char>(~kCldMrk);
      if (firstQTL == nLoci) cld &= static_cast<unsigned char>(~kCldQTL);
    }
    // Every locus under the request takes the codes of its kind's first locus (of the first
    // marker for a joint request). The checks refuse loci that cannot hold them; one that still
    // could not is an internal error, never a code beyond its allele count.
    auto codes = [&](int first) { return std::min<int>(chr.Loci[first]->NoAlleleInput, twoN); };
    for (int k = 0; k < nLoci; ++k) {
      const SLocus<T>& l = *chr.Loci[k];
      int need = 0;
      if (cld == kCldJoint || (l.Type == 0 && (cld & kCldMrk))) need = codes(firstMrk);
      else if (l.Type == 1 && (cld & kCldQTL)) need = codes(firstQTL);
      if (l.NoAlleleInput < need)
        Abort("Chromosome %d: a locus with %d alleles cannot take the %d codes of complete LD!\n"
              "Please report the error to %s\n",
              c + 1, static_cast<int>(l.NoAlleleInput), need, kMaintainerContact);
    }

    CThread_WQ wq(0, static_cast<unsigned long>(n), NThread, 256, 8, 3);
    wq.DrawSeeds(MyRnd);
    wq.StartWorkers([&] {
      GenerateCompleteLD_Thread(&wq, recs, c, cld, firstMrk, firstQTL,
                                mrkCounts.empty() ? nullptr : mrkCounts.data(),
                                qtlCounts.empty() ? nullptr : qtlCounts.data());
    });
    wq.RunWorkerPass(true);
    wq.Terminate();
  }
}

template <class T>
void SimClass<T>::GenerateCompleteLD_Thread(CThread_WQ* wq, SRec<T>* recs, int chr,
                                            unsigned char cld, int firstMrk, int firstQTL,
                                            int* mrkCounts, int* qtlCounts) {
  const SChrom<T>& ch = Chrom[chr];
  const int nLoci = ch.NoMrk + ch.NoQTL;
  const int twoN = 2 * HistPop.Size[0];
  const bool joint = cld == kCldJoint;
  const bool mrkOn = (cld & kCldMrk) && firstMrk < nLoci && mrkCounts;
  const bool qtlOn = (cld & kCldQTL) && !joint && firstQTL < nLoci && qtlCounts;
  const int nMrkAlleles = mrkOn ? std::min<int>(ch.Loci[firstMrk]->NoAlleleInput, twoN) : 0;
  const int nQTLAlleles = qtlOn ? std::min<int>(ch.Loci[firstQTL]->NoAlleleInput, twoN) : 0;

  CSeedAhead seeded;
  std::vector<int> pool(static_cast<std::size_t>(twoN));
  SWork item;
  while (wq->GetWork(item)) {
    for (unsigned long i = item.First; i < item.Last; ++i) {
      if (!mrkOn && !qtlOn) continue;
      CMyRnd& rnd = seeded.For(wq->Seeds, i, item.Last);
      T* pat = recs[i].PatHap[chr];
      T* mat = recs[i].MatHap[chr];
      if (mrkOn) {
        FillAndShuffle(pool, mrkCounts, std::max(1, nMrkAlleles), "62354", rnd);
        pat[firstMrk] = static_cast<T>(pool[0]);
        mat[firstMrk] = static_cast<T>(pool[1]);
      }
      if (qtlOn) {
        FillAndShuffle(pool, qtlCounts, std::max(1, nQTLAlleles), "62355", rnd);
        pat[firstQTL] = static_cast<T>(pool[0]);
        mat[firstQTL] = static_cast<T>(pool[1]);
      }
      for (int k = 0; k < nLoci; ++k) {
        const unsigned char type = ch.Loci[k]->Type;
        if (joint || (mrkOn && type == 0)) {
          pat[k] = pat[firstMrk];
          mat[k] = mat[firstMrk];
        } else if (qtlOn && type == 1) {
          pat[k] = pat[firstQTL];
          mat[k] = mat[firstQTL];
        }
      }
    }
    wq->FinishItem();
  }
}

#define COMPLETE_LD_INSTANTIATE(T)                                                        \
  template void SimClass<T>::GenerateCompleteLD(SRec<T>*);                                \
  template void SimClass<T>::GenerateCompleteLD_Thread(CThread_WQ*, SRec<T>*, int,           \
                                                       unsigned char, int, int, int*, int*);
COMPLETE_LD_INSTANTIATE(unsigned char)
COMPLETE_LD_INSTANTIATE(unsigned short)
