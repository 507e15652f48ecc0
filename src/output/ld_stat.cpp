// Linkage-disequilibrium decay statistics of one generation: a sample of polymorphic markers,
// every pair of them on one chromosome within the maximum distance measured by D', r2 and X2',
// summed per distance bin on worker threads (one slice of markers each). The pairs are counted
// from bit planes of the sampled markers, built once per generation.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "foundation/globals.h"
#include "foundation/messages.h"
#include "foundation/my_rnd.h"
#include "foundation/print_warn.h"
#include "output/ld_planes.h"
#include "output/ld_rules.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"
#include "system/work_queue.h"

namespace {

constexpr double kFixedOne = 1152921504606846976.0;  // 2^60, the unit of the fixed-point sums
constexpr int kMinSlice = 20;                         // fewest markers a worker is given
constexpr int kMinCountShare = 256;                   // fewest candidates a counting worker has

// The slices of S sampled markers for `threads` workers: first and last ordinal of each. The
// last marker is only ever a partner, so the last slice ends at S - 2.
std::vector<std::pair<int, int>> LDSlicesOf(int S, int threads) {
  int w = std::max(threads, 1);
  int per = S / w;
  if (per < kMinSlice) {
    w = std::max(1, S / kMinSlice);
    per = S / w;
  }
  std::vector<std::pair<int, int>> slices(w);
  for (int s = 0; s < w; ++s) slices[s] = {s * per, (s + 1) * per - 1};
  slices[w - 1].second = S - 2;
  return slices;
}

}  // namespace

template <class T>
void SimClass<T>::ComputeLDStat(int gen, int first, int last, SRec<T>* recs) {
  CPopulation<T>& p = *CurPop;
  if (!p.OutLD || !p.OutLDGen[gen] || NoMrk == 0) return;

  SLocus<T>** table = Chrom[0].Loci;
  int maxAllele = 0;
  for (int k = 0; k < NoMrk; ++k) maxAllele = std::max<int>(maxAllele, table[MrkIdx[k]]->NoAllele);
  if (maxAllele > kLDMaxAllele) {
    PW.Warn("%s - Number of alleles is too large (>%d). LD calculation is skipped.\n", WarnTag,
            kLDMaxAllele);
    ++NoWarn;
    p.OutLDGen[gen] = 0;
    p.LDSkippedGen[gen] = 1;
    return;
  }
  Progress(", LD");

  LDFirst = first;
  LDLast = last;
  LDRecs = recs;
  LDMaxAllele = maxAllele;
  SampleLDMarkers(first, last, recs, p.LDMaft);
  Progress(" %5d Mrk", LDNoSel);

  LDSlices = LDSlicesOf(LDNoSel, NThread);
  const int workers = static_cast<int>(LDSlices.size());

  // The sampled markers turned marker-major once: each worker fills its share of the words.
  CLDPlanes planes;
  std::vector<int> noAllele(LDNoSel);
  for (int i = 0; i < LDNoSel; ++i) noAllele[i] = table[LDSelPos[i]]->NoAllele;
  const int n = last - first + 1;
  planes.Setup(LDSelFreq, noAllele, maxAllele, 2 * n);
  std::vector<const T*> haps(2 * static_cast<size_t>(n));
  for (int r = 0; r < n; ++r) {
    haps[2 * r] = recs[first + r].PatHap[0];
    haps[2 * r + 1] = recs[first + r].MatHap[0];
  }
  const long long words = planes.Words();
  RunOnThreads(workers, [&](int s) {
    planes.Fill(haps.data(), LDSelPos.data(), static_cast<int>(words * s / workers),
                static_cast<int>(words * (s + 1) / workers));
  });
  planes.CountClasses();
  LDPlanes = &planes;

  LDAccum.assign(workers, std::vector<SLDAccum>(kLDBins));
  RunOnThreads(workers, [this](int s) { ComputeLDStat_MyThread(s); });
  LDPlanes = nullptr;

  SLDBin* bins = p.Stat[gen].LDBins;
  for (int b = 0; b < kLDBins; ++b) {
    long long n = 0;
    __extension__ __int128 sum[6] = {0, 0, 0, 0, 0, 0};
    for (int s = 0; s < workers; ++s) {
      n += LDAccum[s][b].NPairs;
      for (int f = 0; f < 6; ++f) sum[f] += LDAccum[s][b].Sum[f];
    }
    SLDBin& bin = bins[b];
    bin = SLDBin();
    bin.NPairs = static_cast<int>(n);
    if (n == 0) continue;
    double* means[3] = {&bin.MeanDPrime, &bin.MeanR2, &bin.MeanX2Prime};
    double* sds[3] = {&bin.SDDPrime, &bin.SDR2, &bin.SDX2Prime};
    for (int f = 0; f < 3; ++f) {
      const double s1 = static_cast<double>(sum[f]) / kFixedOne;
      const double s2 = static_cast<double>(sum[f + 3]) / kFixedOne;
      *means[f] = s1 / n;
      *sds[f] = n >= 2 ? std::sqrt(std::max(0.0, (s2 - s1 * s1 / n) / (n - 1))) : 0.0;
    }
  }
}

template <class T>
void SimClass<T>::SampleLDMarkers(int first, int last, SRec<T>* recs, double maft) {
  const CPopulation<T>& p = *CurPop;
  SLocus<T>** table = Chrom[0].Loci;

  // Every locus tagged with its chromosome; the tags must cover the locus table.
  std::vector<int> chrOf(NoLoci > 0 ? NoLoci : 1);
  int tagged = 0;
  for (int c = 0; c < NoChr; ++c)
    for (int k = 0; k < Chrom[c].NoMrk + Chrom[c].NoQTL && tagged < NoLoci; ++k)
      chrOf[tagged++] = c;
  int expected = 0;
  for (int c = 0; c < NoChr; ++c) expected += Chrom[c].NoMrk + Chrom[c].NoQTL;
  if (expected != NoLoci) Abort("ComputeLDStat - Code 964592\n");

  // Candidates: the polymorphic markers of the analysed chromosomes, in map order.
  std::vector<int> cand;
  double len = 0.0;
  for (int c = 0; c < NoChr; ++c) {
    if (!p.OutLDChr[c]) continue;
    len += Chrom[c].ChrLen;
    for (int k = 0; k < Chrom[c].NoMrk; ++k) {
      const int h = Chrom[c].MrkIdx[k];
      if (table[h]->NoAllele >= 2) cand.push_back(h);
    }
  }
  const int target = p.LDNoMrk > 0 ? p.LDNoMrk : static_cast<int>(std::floor(10.0 * len));
  const int C = static_cast<int>(cand.size());
  if (C > target) {
    for (int i = 0; i < C; ++i) {
      const int k = static_cast<int>(MyRnd.genrand_real2() * (C - i));
      std::swap(cand[i], cand[i + k]);
    }
  }

  // Candidates are counted in blocks sized from the acceptance rate so far, and accepted in
  // list order until the target is met.
  LDSelPos.clear();
  LDSelFreq.clear();
  LDSelClasses.clear();
  const int n = last - first + 1;
  const int stride = LDMaxAllele + 1;
  std::vector<int> counts;
  std::vector<double> freq(stride);
  int next = 0;
  long long block = target;
  while (static_cast<int>(LDSelPos.size()) < target && next < C) {
    const int size = static_cast<int>(std::min<long long>(std::max<long long>(block, 1), C - next));
    counts.assign(static_cast<size_t>(size) * stride, 0);
    // Counted in map order, so that each haplotype is read front to back, with the block's
    // candidates split between the workers.
    std::vector<int> byPos(size);
    std::iota(byPos.begin(), byPos.end(), 0);
    std::sort(byPos.begin(), byPos.end(),
              [&](int a, int b) { return cand[next + a] < cand[next + b]; });
    const int workers = std::max(1, std::min(NThread, size / kMinCountShare));
    RunOnThreads(workers, [&](int s) {
      const int k0 = static_cast<int>(static_cast<long long>(size) * s / workers);
      const int k1 = static_cast<int>(static_cast<long long>(size) * (s + 1) / workers);
      for (int r = first; r <= last; ++r) {
        const T* pat = recs[r].PatHap[0];
        const T* mat = recs[r].MatHap[0];
        for (int q = k0; q < k1; ++q) {
          const int k = byPos[q];
          const int h = cand[next + k];
          ++counts[k * stride + pat[h]];
          ++counts[k * stride + mat[h]];
        }
      }
    });
    int accepted = 0;
    for (int k = 0; k < size && static_cast<int>(LDSelPos.size()) < target; ++k) {
      const int h = cand[next + k];
      const int na = table[h]->NoAllele;
      const int classes = LDAlleleClasses(&counts[k * stride], na, 2 * n, maft, freq.data());
      if (classes == 0) continue;
      ++accepted;
      LDSelPos.push_back(h);
      LDSelClasses.push_back(classes);
      LDSelFreq.emplace_back(freq.begin(), freq.begin() + na + 1);
    }
    next += size;
    const double rate = static_cast<double>(accepted) / size;
    block = rate <= 0.1
                ? size
                : static_cast<long long>(std::floor(1.15 * size * (size - accepted) / accepted));
  }

  // Map order: ascending haplotype index.
  LDNoSel = static_cast<int>(LDSelPos.size());
  std::vector<int> order(LDNoSel);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [this](int a, int b) { return LDSelPos[a] < LDSelPos[b]; });
  std::vector<int> pos(LDNoSel), classes(LDNoSel);
  std::vector<std::vector<double>> freqs(LDNoSel);
  LDSelChr.assign(LDNoSel, 0);
  for (int i = 0; i < LDNoSel; ++i) {
    pos[i] = LDSelPos[order[i]];
    classes[i] = LDSelClasses[order[i]];
    freqs[i] = std::move(LDSelFreq[order[i]]);
    LDSelChr[i] = chrOf[pos[i]];
  }
  LDSelPos = std::move(pos);
  LDSelClasses = std::move(classes);
  LDSelFreq = std::move(freqs);
}

template <class T>
void SimClass<T>::ComputeLDStat_MyThread(int slice) {
  const CPopulation<T>& p = *CurPop;
  SLocus<T>** table = Chrom[0].Loci;
  const int stride = LDMaxAllele + 1;
  std::vector<int> cell(static_cast<size_t>(stride) * stride);
  std::vector<SLDAccum>& acc = LDAccum[slice];
  for (SLDAccum& a : acc) a = SLDAccum();
  const int haplotypes = 2 * (LDLast - LDFirst + 1);

  for (int i = LDSlices[slice].first; i <= LDSlices[slice].second; ++i) {
    const int hi = LDSelPos[i];
    const int ni = table[hi]->NoAllele;
    const double* fi = LDSelFreq[i].data();
    for (int j = i + 1; j < LDNoSel; ++j) {
      if (LDSelChr[j] != LDSelChr[i]) break;
      const int hj = LDSelPos[j];
      const double d = table[hj]->Pos - table[hi]->Pos;
      if (d > p.LDMaxDist || d > 100) break;
      if (d < 0)
        Abort("Dist %f %d %d %d %d\n", d, hi, hj, Chrom[LDSelChr[i]].ChrNo,
              Chrom[LDSelChr[j]].ChrNo);
      const int nj = table[hj]->NoAllele;
      const double* fj = LDSelFreq[j].data();

      std::fill(cell.begin(), cell.end(), 0);
      LDPlanes->Cells(i, j, cell.data(), stride);
      const LDMeasures m = LDPairMeasures(fi, ni, LDSelClasses[i], fj, nj, LDSelClasses[j],
                                          cell.data(), stride, haplotypes);
      SLDAccum& bin = acc[LDBinOf(d)];
      ++bin.NPairs;
      const double v[3] = {m.DPrime, m.R2, m.X2Prime};
      for (int f = 0; f < 3; ++f) {
        bin.Sum[f] += std::llround(v[f] * kFixedOne);
        bin.Sum[f + 3] += std::llround(v[f] * v[f] * kFixedOne);
      }
    }
  }
}

template void SimClass<unsigned char>::ComputeLDStat(int, int, int, SRec<unsigned char>*);
template void SimClass<unsigned short>::ComputeLDStat(int, int, int, SRec<unsigned short>*);
template void SimClass<unsigned char>::SampleLDMarkers(int, int, SRec<unsigned char>*, double);
template void SimClass<unsigned short>::SampleLDMarkers(int, int, SRec<unsigned short>*, double);
SIM_INSTANTIATE(void, ComputeLDStat_MyThread, (int))
