// Meiosis of the historical population: each offspring gets a random sire and dam of the previous
// generation and one recombined gamete from each.
//
// A generation far larger than the caches is written with streaming stores that skip reading
// the target lines: a work item first makes every draw and plans the block copies of all its
// offspring, then copies the blocks back to back, so that the memory traffic is not held up by
// the draws. A smaller generation is copied at once by memcpy, so that its codes are still in the
// caches when the mutation and the next generation read them.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "foundation/my_rnd.h"
#include "foundation/stream_copy.h"
#include "historical/gamete_copy.h"
#include "sim/sim_class.h"
#include "system/seed_ahead.h"
#include "system/work_queue.h"

namespace {

// A block of codes: planned for the streamed copy when `runs` is given, else copied at once.
void PlanOrCopy(std::vector<SCopyRun>* runs, void* dst, const void* src, std::size_t bytes) {
  if (runs)
    runs->push_back({dst, src, bytes});
  else
    std::memcpy(dst, src, bytes);
}

// One parent's gamete on chromosome c into dst, planned or copied as PlanOrCopy says; returns its
// number of crossovers. An X passed whole (a sire's) is his maternal strand, with no draw.
template <class T>
int HistGamete(SimClass<T>& sim, int c, const SRec<T>& parent, T* dst, double mapScale,
               bool wholeX, CMyRnd& rnd, std::vector<double>& pos, std::vector<SCopyRun>* runs) {
  const SChrom<T>& chr = sim.Chrom[c];
  int nLoci = chr.NoMrk + chr.NoQTL;
  if (wholeX) {
    PlanOrCopy(runs, dst, parent.MatHap[c], static_cast<std::size_t>(nLoci) * sizeof(T));
    return 0;
  }
  short n = 0;
  if (rnd.genrand_real2() < 0.5) sim.SampleCrossoPos(c, n, pos, mapScale, &rnd);
  bool maternalFirst = rnd.genrand_real2() < 0.5;
  const T* start = maternalFirst ? parent.MatHap[c] : parent.PatHap[c];
  const T* other = maternalFirst ? parent.PatHap[c] : parent.MatHap[c];
  const double* locusPos = sim.HPLocusPos.data() + (parent.PatHap[c] - parent.PatHap[0]);
  if (runs)
    PlanGamete(*runs, dst, start, other, locusPos, nLoci, pos.data(), n);
  else
    CopyGamete(dst, start, other, locusPos, nLoci, pos.data(), n);
  return n;
}

}  // namespace

template <class T>
void SimClass<T>::MeiosisBase_Thread(CThread_WQ* wq, SHPInfo<T>* info, unsigned long long* nPat,
                                     unsigned long long* nMat) {
  CSeedAhead seeded;
  std::vector<double> pos(300);
  std::vector<SCopyRun> runs;
  SWork item;
  while (wq->GetWork(item)) {
    unsigned long long pat = 0, mat = 0;
    const int nm = info->NMaleParents, nf = info->NFemaleParents;
    std::vector<SCopyRun>* plan = info->Stream ? &runs : nullptr;
    runs.clear();
    for (unsigned long o = item.First; o < item.Last; ++o) {
      CMyRnd& rnd = seeded.For(wq->Seeds, o, item.Last);
      SRec<T>& kid = info->Offspring[o];
      int s = std::min(static_cast<int>(rnd.genrand_real2() * nm), nm - 1);
      int d = nm + std::min(static_cast<int>(rnd.genrand_real2() * nf), nf - 1);
      const SRec<T>& sire = info->Parents[s];
      const SRec<T>& dam = info->Parents[d];
      for (int c = 0; c < NoChr; ++c) {
        const SChrom<T>& chr = Chrom[c];
        int nLoci = chr.NoMrk + chr.NoQTL;
        if (nLoci == 0) continue;
        pat += HistGamete(*this, c, sire, kid.PatHap[c], chr.MaleMapScale, chr.XChr, rnd, pos,
                          plan);
        mat += HistGamete(*this, c, dam, kid.MatHap[c], chr.FemaleMapScale, false, rnd, pos,
                          plan);
        // A male carries his dam's X twice: copied after her gamete is in place.
        if (chr.XChr && o < static_cast<unsigned long>(info->NMaleOffspring))
          PlanOrCopy(plan, kid.PatHap[c], kid.MatHap[c],
                     static_cast<std::size_t>(nLoci) * sizeof(T));
      }
    }
    if (plan) {
      StreamCopyRuns(runs.data(), runs.size());
      // The offspring's codes are visible to the next generation's workers from here.
      StreamFence();
    }
    {
      boost::lock_guard<boost::mutex> guard(Mutex);
      *nPat += pat;
      *nMat += mat;
    }
    wq->FinishItem();
  }
}

template void SimClass<unsigned char>::MeiosisBase_Thread(CThread_WQ*, SHPInfo<unsigned char>*,
                                                          unsigned long long*,
                                                          unsigned long long*);
template void SimClass<unsigned short>::MeiosisBase_Thread(CThread_WQ*, SHPInfo<unsigned short>*,
                                                           unsigned long long*,
                                                           unsigned long long*);
