// Segregating-locus selection in the last historical generation: the kept markers and QTL
// become the genome of the replicate, and every genome of the last generation is rewritten to
// them. FreePopMem restores the replicate's layout from before the selection when it ends.
#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "foundation/globals.h"
#include "foundation/messages.h"
#include "foundation/my_rnd.h"
#include "foundation/sort.h"
#include "genome/genome_block.h"
#include "historical/complete_ld_counts.h"
#include "historical/seg_loci_pick.h"
#include "sim/sim_class.h"
#include "system/work_queue.h"

namespace {

// Shuffles the list with MyRnd and keeps its first nSel entries, when nSel cuts it.
void KeepRandomSubset(std::vector<int>& list, int nSel) {
  const int n = static_cast<int>(list.size());
  if (nSel < 0 || nSel >= n) return;
  ShuffleInts(list.data(), n, MyRnd);
  list.resize(static_cast<std::size_t>(nSel));
}

}  // namespace

template <class T>
std::vector<double> SimClass<T>::SegLociMAF(SRec<T>* recs, const std::vector<int>& places) {
  const int n = static_cast<int>(places.size());
  std::vector<double> maf(places.size(), 0.0);
  if (n == 0) return maf;
  SLocus<T>** table = Chrom[0].Loci;
  int maxCode = 0;
  for (int p : places) maxCode = std::max(maxCode, static_cast<int>(table[p]->NoAllele));
  const std::size_t width = static_cast<std::size_t>(maxCode) + 1;
  std::vector<int> block(width * places.size(), 0);
  std::vector<int*> counts(places.size());
  for (int j = 0; j < n; ++j) counts[j] = block.data() + width * j;
  std::vector<int> loci(places);

  CThread_WQ wq(0, static_cast<unsigned long>(n), NThread, 256, 8, 3);
  wq.StartWorkers([&] { Get_nFreq_Thread(&wq, recs, counts.data(), loci.data()); });
  wq.RunWorkerPass(true);
  wq.Terminate();

  const int twoN = 2 * HistPop.Size[HistPop.NoPoints - 1];
  for (int j = 0; j < n; ++j) maf[j] = MinorAlleleFreq(counts[j], maxCode, twoN);
  return maf;
}

template <class T>
void SimClass<T>::Get_nFreq_Thread(CThread_WQ* wq, SRec<T>* recs, int** counts, int* loci) {
  const int n = HistPop.Size[HistPop.NoPoints - 1];
  SWork item;
  while (wq->GetWork(item)) {
    for (unsigned long j = item.First; j < item.Last; ++j) {
      int* c = counts[j];
      const int h = loci[j];
      for (int i = 0; i < n; ++i) {
        ++c[recs[i].PatHap[0][h]];
        ++c[recs[i].MatHap[0][h]];
      }
    }
    wq->FinishItem();
  }
}

template <class T>
void SimClass<T>::PurgeIndivGenotype_LHG_Thread(CThread_WQ* wq, SRec<T>* recs, int* kept,
                                                int nKept) {
  const std::vector<int> places(kept, kept + nKept);
  SWork item;
  while (wq->GetWork(item)) {
    for (unsigned long i = item.First; i < item.Last; ++i) {
      SRec<T>& r = recs[i];
      SRec<T> fresh{};  // the genome at the new layout (NoLoci is nKept by now)
      AllocRecChr(&fresh);
      T* pat = fresh.PatHap[0];
      T* mat = fresh.MatHap[0];
      const T* oldPat = r.PatHap[0];
      const T* oldMat = r.MatHap[0];
      for (int k = 0; k < nKept; ++k) {
        pat[k] = oldPat[places[k]];
        mat[k] = oldMat[places[k]];
      }
      ReturnHaplotypes(&r);
      r.PatHap = fresh.PatHap;
      r.MatHap = fresh.MatHap;
    }
    wq->FinishItem();
  }
}

template <class T>
void SimClass<T>::SelectSegregatingLoci_LHG(SRec<T>* recs) {
  SLocus<T>** table = Chrom[0].Loci;
  const int oldMrk = NoMrk, oldQTL = NoQTL;
  NoMrk = NoQTL = 0;
  for (int c = 0; c < NoChr; ++c) {
    SChrom<T>& chr = Chrom[c];
    chr.LociBeforeSel = chr.Loci;
    chr.NoMrkBeforeSel = chr.NoMrk;
    chr.NoQTLBeforeSel = chr.NoQTL;
  }

  std::vector<int> segMrk, segQTL;
  for (int m = 0; m < oldMrk; ++m)
    if (table[MrkIdx[m]]->NoAllele > 1) segMrk.push_back(MrkIdx[m]);
  for (int q = 0; q < oldQTL; ++q)
    if (table[QTLIdx[q]]->NoAllele > 1) segQTL.push_back(QTLIdx[q]);

  std::vector<int> mrkList, qtlList;
  if (MafThrMrk < 0) {
    mrkList = segMrk;
  } else {
    const std::vector<double> maf = SegLociMAF(recs, segMrk);
    if (!(AscertBias2 > -1)) {
      for (std::size_t j = 0; j < segMrk.size(); ++j)
        if (maf[j] >= MafThrMrk) mrkList.push_back(segMrk[j]);
    } else {
      for (int j : AscertainedMarkers(maf, MafThrMrk, AscertBias1, AscertBias2, NMrkSel, MyRnd))
        mrkList.push_back(segMrk[j]);
    }
  }
  if (MafThrQTL < 0) {
    qtlList = segQTL;
  } else {
    const std::vector<double> maf = SegLociMAF(recs, segQTL);
    for (std::size_t j = 0; j < segQTL.size(); ++j)
      if (maf[j] >= MafThrQTL) qtlList.push_back(segQTL[j]);
  }
  const int mrkPassing = static_cast<int>(mrkList.size());
  const int qtlPassing = static_cast<int>(qtlList.size());
  KeepRandomSubset(mrkList, NMrkSel);
  KeepRandomSubset(qtlList, NQTLSel);
  if (mrkList.empty() && qtlList.empty())
    Abort("Markers and QTLs are not segregating in last HP!\n");

  std::vector<int> kept(mrkList);
  kept.insert(kept.end(), qtlList.begin(), qtlList.end());
  const int nKept = static_cast<int>(kept.size());
  QSort(0, nKept - 1, kept.data());
  SLocus<T>** selected = new SLocus<T>*[static_cast<std::size_t>(nKept)];
  for (int k = 0; k < nKept; ++k) selected[k] = table[kept[k]];

  // Each chromosome takes the kept places within its old range. The first chromosome's pointer
  // owns the list and stays the whole locus table even when that chromosome keeps nothing.
  int at = 0, oldEnd = 0;
  for (int c = 0; c < NoChr; ++c) {
    SChrom<T>& chr = Chrom[c];
    oldEnd += chr.NoMrk + chr.NoQTL;
    const int start = at;
    int nm = 0, nq = 0;
    for (; at < nKept && kept[at] < oldEnd; ++at) (selected[at]->Type == 1 ? nq : nm) += 1;
    chr.LociSelected = (c == 0 || at > start) ? selected + start : nullptr;
    chr.NoMrk = nm;
    chr.NoQTL = nq;
    NoMrk += nm;
    NoQTL += nq;
  }
  NoLoci = NoMrk + NoQTL;
  {
    auto& [mrkSum, mrkSumSq] = RepSumLHG[2];
    auto& [qtlSum, qtlSumSq] = RepSumLHG[3];
    mrkSum += NoMrk;
    mrkSumSq += static_cast<double>(NoMrk) * NoMrk;
    qtlSum += NoQTL;
    qtlSumSq += static_cast<double>(NoQTL) * NoQTL;
  }

  for (int c = 0; c < NoChr; ++c) Chrom[c].Loci = Chrom[c].LociSelected;
  GetMrkQTLIdx();

  // Allele numbers of the kept loci; a kind with no locus left shows zeros rather than the
  // figures of the loci it lost.
  AvgAlleleQTL = AvgAlleleMrk = 0;
  MaxAlleleQTL = MinAlleleQTL = MaxAlleleMrk = MinAlleleMrk = 0;
  double sumM = 0, sumQ = 0;
  int maxM = 0, maxQ = 0, minM = 10000000, minQ = 10000000;
  for (int k = 0; k < NoLoci; ++k) {
    const int a = selected[k]->NoAllele;
    if (selected[k]->Type == 1) {
      sumQ += a;
      maxQ = std::max(maxQ, a);
      minQ = std::min(minQ, a);
    } else {
      sumM += a;
      maxM = std::max(maxM, a);
      minM = std::min(minM, a);
    }
  }
  if (NoQTL > 0) {
    AvgAlleleQTL = sumQ / NoQTL;
    MaxAlleleQTL = maxQ;
    MinAlleleQTL = minQ;
  }
  if (NoMrk > 0) {
    AvgAlleleMrk = sumM / NoMrk;
    MaxAlleleMrk = maxM;
    MinAlleleMrk = minM;
  }
  AvgAllele = (sumM + sumQ) / NoLoci;
  MaxAllele = std::max(maxM, maxQ);
  MinAllele = std::min(minM, minQ);

  {
    const int n = HistPop.Size[HistPop.NoPoints - 1];
    CThread_WQ wq(0, static_cast<unsigned long>(n), NThread, 256, 8, 3);
    wq.StartWorkers([&] { PurgeIndivGenotype_LHG_Thread(&wq, recs, kept.data(), nKept); });
    wq.RunWorkerPass(true);
    wq.Terminate();
  }

  if (mrkPassing < NMrkSel) {
    Warn("%s - Not enough segregating markers.\n", WarnTag);
    ++NoWarn;
  }
  if (qtlPassing < NQTLSel) {
    Warn("%s - Not enough segregating QTLs.\n", WarnTag);
    ++NoWarn;
  }
  fflush(stdout);
}

#define SEG_LOCI_INSTANTIATE(T)                                                                  \
  template void SimClass<T>::SelectSegregatingLoci_LHG(SRec<T>*);                              \
  template std::vector<double> SimClass<T>::SegLociMAF(SRec<T>*, const std::vector<int>&);     \
  template void SimClass<T>::Get_nFreq_Thread(CThread_WQ*, SRec<T>*, int**, int*);             \
  template void SimClass<T>::PurgeIndivGenotype_LHG_Thread(CThread_WQ*, SRec<T>*, int*, int);
SEG_LOCI_INSTANTIATE(unsigned char)
SEG_LOCI_INSTANTIATE(unsigned short)
