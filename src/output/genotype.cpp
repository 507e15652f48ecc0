// Genotype files of a recent population: markers and QTL in two files or all loci in one merged
// file, as allele pairs, SNP codes or binary records. The written copy may carry simulated
// missing genotypes and genotyping errors; the genomes themselves are never changed.
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

#include "foundation/my_rnd.h"
#include "output/genotype_layout.h"
#include "output/snp_codes.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

namespace {

// Main-stream draws that every call takes, written or not, besides the private generator's seed.
constexpr int kSkippedDraws = 10000;

// One kind of locus (markers or QTL) in the file being written, with its own rates, draw list
// and counters. Draw-list entries are places in the value arrays; hapIdx maps a place to its
// haplotype index (null when places are haplotype indexes already, as in the merged file).
struct SGenoKind {
  double MissRate, MissShape, ErrRate, ErrShape;
  std::vector<int> Draw;
  const int* HapIdx;
  unsigned long long* NMiss;
  unsigned long long* NErr;
  int CurMiss = 0;  // this animal's missing and error loci
  int CurErr = 0;

  int N() const { return static_cast<int>(Draw.size()); }
  int Hap(int place) const { return HapIdx ? HapIdx[place] : place; }
};

// The per-animal rate of a kind: the base rate, or with a shape a gamma deviate with the base
// rate as mean; kept within [0, 0.99].
double AnimalRate(double base, double shape, CMyRnd& rnd) {
  double r = shape > 0 ? base * rnd.GRand(shape) / shape : base;
  return std::min(std::max(r, 0.0), 0.99);
}

// Draws the numbers of missing and erroneous loci of one animal and picks them by a partial
// shuffle of the draw list: the first CurMiss entries are missing, the next CurErr erroneous.
void PickMissingAndErrors(SGenoKind& k, CMyRnd& priv) {
  const double missRate = AnimalRate(k.MissRate, k.MissShape, priv);
  const double errRate = AnimalRate(k.ErrRate, k.ErrShape, priv);
  const int n = k.N();
  k.CurMiss = MyRnd.BinomialRnd(missRate, n);
  k.CurErr = MyRnd.BinomialRnd(errRate, n - k.CurMiss);
  for (int j = 0; j < k.CurMiss + k.CurErr; ++j) {
    const int s = static_cast<int>(MyRnd.genrand_real2() * (n - j));
    std::swap(k.Draw[j], k.Draw[j + s]);
  }
  *k.NMiss += k.CurMiss;
}

// A stretch of the file's loci whose haplotype indexes follow each other.
struct SLociRun {
  int Place, Hap, Len;
};

std::vector<SLociRun> ContiguousRuns(const std::vector<int>& fileLoci) {
  std::vector<SLociRun> runs;
  for (int p = 0; p < static_cast<int>(fileLoci.size()); ++p) {
    if (!runs.empty() && runs.back().Hap + runs.back().Len == fileLoci[p])
      ++runs.back().Len;
    else
      runs.push_back({p, fileLoci[p], 1});
  }
  return runs;
}

}  // namespace

template <class T>
void SimClass<T>::SaveGenotype(int first, int last, int gen, char isQTL) {
  CMyRnd priv;
  priv.init_genrand(MyRnd.RandUInt32());
  for (int k = 0; k < kSkippedDraws; ++k) MyRnd.genrand_real2();

  CPopulation<T>& pop = *CurPop;
  const bool seq = pop.GenoFormat & GenoSeq;
  const bool binary = pop.GenoFormat & GenoBinary;
  const bool snp = seq || (!isQTL && (pop.GenoFormat & GenoSnpCode));
  GenoBuf.Out = seq ? FpMrkQTL : (isQTL ? FpQTL : FpMrk);

  if (!binary && first == 0) WriteGenotypeHeader(GenoBuf, snp);
  if (!pop.OutGenoGen[gen]) {
    GenoBuf.Dump();
    return;
  }

  // Loci of the file in file order, as haplotype indexes; the merged file takes all of them.
  const int nLoci = seq ? NoLoci : (isQTL ? NoQTL : NoMrk);
  std::vector<int> fileLoci(nLoci);
  const int* kindIdx = isQTL ? QTLIdx : MrkIdx;
  if (seq)
    std::iota(fileLoci.begin(), fileLoci.end(), 0);
  else
    std::copy(kindIdx, kindIdx + nLoci, fileLoci.begin());
  SLocus<T>* const* table = NoChr > 0 ? Chrom[0].Loci : nullptr;
  const unsigned short missing = snp ? 5 : 0;

  SGenStat& row = pop.Stat[gen];
  std::vector<SGenoKind> kinds;
  auto addKind = [&](bool qtl) {
    SGenoKind k{qtl ? MissRateQTL : MissRateMrk, qtl ? MissShapeQTL : MissShapeMrk,
                qtl ? ErrRateQTL : ErrRateMrk,   qtl ? ErrShapeQTL : ErrShapeMrk,
                {},                              nullptr,
                qtl ? &row.NMissQTL : &row.NMissMrk, qtl ? &row.NErrQTL : &row.NErrMrk};
    const int n = qtl ? NoQTL : NoMrk;
    const int* idx = qtl ? QTLIdx : MrkIdx;
    if (seq) {
      k.Draw.assign(idx, idx + n);  // places are haplotype indexes
    } else {
      k.Draw.resize(n);
      for (int j = 0; j < n; ++j) k.Draw[j] = j;
      k.HapIdx = idx;
    }
    kinds.push_back(std::move(k));
  };
  // A kind the file holds no locus of takes no draws.
  if (seq ? NoMrk > 0 : !isQTL) addKind(false);
  if (seq ? NoQTL > 0 : isQTL) addKind(true);
  const bool spoil =
      MissRateMrk > 0 || MissRateQTL > 0 || ErrRateMrk > 0 || ErrRateQTL > 0;

  // SNP codes without labels go straight from the haplotypes into the line, run by run; the few
  // spoilt loci are then overwritten. Other layouts first gather values per locus.
  const bool direct = snp && !binary && !AlleleLabel;
  const std::vector<SLociRun> runs = direct ? ContiguousRuns(fileLoci) : std::vector<SLociRun>();
  std::vector<unsigned short> pat(direct ? 0 : nLoci), mat(direct ? 0 : nLoci);
  std::vector<char> line;
  for (int i = first; i <= last; ++i) {
    SRec<T>& a = pop.Anim[i];
    if (a.Sex == 1 ? !pop.OutGenoMale : !pop.OutGenoFemale) continue;

    const T* hp = a.PatHap[0];
    const T* hm = a.MatHap[0];
    if (spoil)
      for (SGenoKind& k : kinds) PickMissingAndErrors(k, priv);
    // Puts the written pair of a spoilt locus: the missing value, or an erroneous genotype.
    auto applySpoilt = [&](auto put) {
      if (!spoil) return;
      for (SGenoKind& k : kinds)
        for (int j = 0; j < k.CurMiss; ++j) put(k.Draw[j], missing, missing);
      for (SGenoKind& k : kinds) {
        for (int j = k.CurMiss; j < k.CurMiss + k.CurErr; ++j) {
          const int place = k.Draw[j];
          unsigned short a1, a2;
          InduceGenErr(k.Hap(place), a.PatHap[0], a.MatHap[0], a1, a2, *k.NErr);
          put(place, a1, a2);
        }
      }
    };

    if (direct) {
      char* codes = StartSnpCodeLine(line, a.ID, nLoci);
      for (const SLociRun& r : runs) PutSnpCodes(hp + r.Hap, hm + r.Hap, r.Len, codes + r.Place);
      applySpoilt([codes](int place, unsigned short p, unsigned short m) {
        codes[place] = SnpCode(p, m);
      });
      EndSnpCodeLine(GenoBuf, line, codes + nLoci);
      continue;
    }

    if (AlleleLabel) {
      for (int p = 0; p < nLoci; ++p) {
        const int h = fileLoci[p];
        pat[p] = table[h]->Labels[hp[h]];
        mat[p] = table[h]->Labels[hm[h]];
      }
    } else {
      for (int p = 0; p < nLoci; ++p) {
        const int h = fileLoci[p];
        pat[p] = hp[h];
        mat[p] = hm[h];
      }
    }
    applySpoilt([&pat, &mat](int place, unsigned short p, unsigned short m) {
      pat[place] = p;
      mat[place] = m;
    });

    if (binary)
      WriteBinaryRecord(GenoBuf, line, a.ID, pat.data(), mat.data(), nLoci);
    else if (snp)
      WriteSnpCodeLine(GenoBuf, line, a.ID, pat.data(), mat.data(), nLoci);
    else
      WriteAllelePairLine(GenoBuf, line, a.ID, pat.data(), mat.data(), nLoci);
  }
  GenoBuf.Dump();
  if (GenoBuf.Out) std::fflush(GenoBuf.Out);
}

template <class T>
void SimClass<T>::InduceGenErr(int locus, T* pat, T* mat, unsigned short& a1,
                               unsigned short& a2, unsigned long long& count) {
  const SLocus<T>& l = *Chrom[0].Loci[locus];
  auto label = [&](int c) -> unsigned short { return AlleleLabel ? l.Labels[c] : c; };
  const int n = l.NoAllele;
  const unsigned short lp = label(pat[locus]);
  const unsigned short lm = label(mat[locus]);

  if (n <= 1) {
    auto flip = [](unsigned short x) -> unsigned short { return x > 1 ? x - 1 : x + 1; };
    if (MyRnd.genrand_real2() < 0.5) {
      a1 = flip(lp);
      a2 = MyRnd.genrand_real2() < 0.5 ? flip(lm) : lm;
    } else {
      a1 = lp;
      a2 = flip(lm);
    }
  } else {
    auto pick = [n](double u) { return std::min(static_cast<int>(u * n + 1), n); };
    auto next = [n](int c) { return c == n ? 1 : c + 1; };
    const int c1 = pick(MyRnd.genrand_real2());
    const int c2 = pick(MyRnd.genrand_real2());
    const unsigned short l1 = label(c1), l2 = label(c2);
    if ((lp == l1 && lm == l2) || (lp == l2 && lm == l1)) {
      // The draw hit the true genotype: move one allele on to the next code.
      if (MyRnd.genrand_real2() < 0.5) {
        a1 = label(next(c1));
        a2 = l2;
      } else {
        a1 = l1;
        a2 = label(next(c2));
      }
    } else {
      a1 = l1;
      a2 = l2;
    }
  }
  ++count;
}

SIM_INSTANTIATE(void, SaveGenotype, (int, int, int, char))
template void SimClass<unsigned char>::InduceGenErr(int, unsigned char*, unsigned char*,
                                                    unsigned short&, unsigned short&,
                                                    unsigned long long&);
template void SimClass<unsigned short>::InduceGenErr(int, unsigned short*, unsigned short*,
                                                     unsigned short&, unsigned short&,
                                                     unsigned long long&);
