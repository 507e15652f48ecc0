#pragma once
// A population set up for the LD statistics: markers at chosen positions, haplotypes drawn
// along each chromosome with linkage (a haplotype keeps the previous marker's allele with a
// given probability), and the population's LD request.
#include <random>
#include <vector>

#include "output/sim_fixture.h"
#include "reference/ld_ref.h"

namespace orvak_test {

template <class T>
struct LDSetup {
  // nMrk markers on each of `chromosomes` chromosomes, `alleles` alleles each, spaced `step` cM.
  LDSetup(int chromosomes, int nMrk, int alleles, double step, int animals)
      : f(std::vector<std::vector<LocusSpec>>(
            chromosomes, std::vector<LocusSpec>(nMrk, LocusSpec{'M', alleles}))) {
    f.Populate(animals / 2, animals - animals / 2);
    for (int c = 0; c < f.sim->NoChr; ++c) {
      f.sim->Chrom[c].ChrLen = step * nMrk;
      for (int k = 0; k < nMrk; ++k) f.sim->Chrom[c].Loci[k]->Pos = step * k;
    }
    CPopulation<T>& p = *f.pop;
    ldGen.assign(p.NoGen + 1, 1);
    skipped.assign(p.NoGen + 1, 0);
    ldChr.assign(f.sim->NoChr, 1);
    p.OutLD = true;
    p.OutLDGen = ldGen.data();
    p.LDSkippedGen = skipped.data();
    p.OutLDChr = ldChr.data();
    p.LDNoMrk = 1000000;
    p.LDMaft = 0.05;
    p.LDMaxDist = 5.0;
  }

  // Redraws every haplotype: the first marker of a chromosome from `weights` (allele 1 first),
  // each next one keeps the previous code with probability `keep`, else is drawn afresh.
  void DrawLinked(double keep, const std::vector<double>& weights, unsigned seed) {
    std::mt19937 rng(seed);
    std::discrete_distribution<int> code(weights.begin(), weights.end());
    std::uniform_real_distribution<double> u(0, 1);
    for (SRec<T>& a : f.anim) {
      for (T* hap : {a.PatHap[0], a.MatHap[0]}) {
        for (int c = 0; c < f.sim->NoChr; ++c) {
          const SChrom<T>& ch = f.sim->Chrom[c];
          for (int k = 0; k < ch.NoMrk; ++k) {
            const int h = ch.MrkIdx[k];
            const bool kept = k > 0 && u(rng) < keep;
            hap[h] = kept ? hap[ch.MrkIdx[k - 1]] : static_cast<T>(code(rng) + 1);
          }
        }
      }
    }
  }

  // The markers of the analysed chromosomes as the slow twin takes them.
  std::vector<orvak_ref::LDRefMarker> RefMarkers() const {
    std::vector<orvak_ref::LDRefMarker> out;
    for (int c = 0; c < f.sim->NoChr; ++c) {
      if (!ldChr[c]) continue;
      const SChrom<T>& ch = f.sim->Chrom[c];
      for (int k = 0; k < ch.NoMrk; ++k) {
        const int h = ch.MrkIdx[k];
        const SLocus<T>& l = *f.sim->Chrom[0].Loci[h];
        if (l.NoAllele < 2) continue;
        orvak_ref::LDRefMarker m{c, l.Pos, l.NoAllele, {}};
        for (const SRec<T>& a : f.anim) {
          m.Codes.push_back(a.PatHap[0][h]);
          m.Codes.push_back(a.MatHap[0][h]);
        }
        out.push_back(m);
      }
    }
    return out;
  }

  void Run(int threads) {
    f.sim->NThread = threads;
    f.sim->ComputeLDStat(0, 0, f.pop->NoAnim - 1, f.pop->Anim);
  }
  const SLDBin* Bins() const { return f.stat[0].LDBins; }

  SimFixture<T> f;
  std::vector<unsigned char> ldGen, skipped, ldChr;
};

}  // namespace orvak_test
