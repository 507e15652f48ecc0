// Run-wide tables: allocated once after the parameter summary, released at the end of the run
// together with what the parameter translation built.
#include <cstring>

#include "sim/instantiate.h"
#include "sim/sim_class.h"

template <class T>
void SimClass<T>::AllocGlobalMem() {
  for (int p = 0; p < NoPop; ++p) Pop[p].RepSums = new SSumSS[(Pop[p].NoGen + 1) * 209]();
  for (SSumSS& s : RepSumLHG) s = SSumSS{0.0, 0.0};

  int maxDams = 0;
  for (int p = 0; p < NoPop; ++p) {
    CPopulation<T>& pop = Pop[p];
    pop.Stat = new SGenStat[pop.NoGen + 2]();
    for (int g = 0; g <= pop.NoGen; ++g) pop.Gen[g].LitterSizes = new int[pop.Gen[g].NoDams];
    for (int g = 0; g <= pop.NoGen; ++g) {
      pop.Stat[g].LitterSizeCounts = new int[pop.NoLitterClasses];
      pop.Stat[g].MAFBinsMrk = nullptr;
      pop.Stat[g].MAFBinsQTL = nullptr;
    }
    // The overall row gets neither litter classes nor frequency bins.
    pop.Stat[pop.NoGen + 1].LitterSizeCounts = nullptr;
    pop.Stat[pop.NoGen + 1].MAFBinsMrk = nullptr;
    pop.Stat[pop.NoGen + 1].MAFBinsQTL = nullptr;
    for (int g = 0; g <= pop.NoGen; ++g) {
      if (pop.OutFreqGen && pop.OutFreqGen[g]) {
        pop.Stat[g].MAFBinsMrk = new int[pop.MafBins];
        pop.Stat[g].MAFBinsQTL = new int[pop.MafBins];
      }
    }
    if (pop.MaxDams > maxDams) maxDams = pop.MaxDams;
  }

  Mating = new SMD<T>[maxDams];
  MrkIdx = new int[NoMrk];
  QTLIdx = new int[NoQTL];

  std::memset(static_cast<void*>(&UnknownParent), 0, sizeof UnknownParent);
  UnknownParent.F = -1.0;
  UnknownParent.ID = 0;
}

namespace {

template <class A>
void Release(A*& p) {
  delete[] p;
  p = nullptr;
}

}  // namespace

template <class T>
void SimClass<T>::FreeGlobalMem() {
  // The chromosomes own one block of locus records for the whole genome, in input order from the
  // first chromosome's slice on; the lists may be reordered by then, the block never is.
  if (Chrom && NoChr > 0) {
    SLocus<T>* block = Chrom[0].LocusBlock;
    long long loci = 0;
    for (int c = 0; c < NoChr; ++c) loci += Chrom[c].NoMrk + Chrom[c].NoQTL;
    for (long long k = 0; block && k < loci; ++k) {
      SLocus<T>& l = block[k];
      if (l.Type == 1) Release(l.Effect);
      Release(l.Freq);
      Release(l.Labels);
    }
    delete[] block;
    delete[] Chrom[0].LociInput;
  }
  Release(Chrom);
  Release(Title);
  for (int p = 0; Pop && p < NoPop; ++p) {
    CPopulation<T>& pop = Pop[p];
    Release(pop.Name);
    if (pop.Stat) {
      for (int g = 0; g <= pop.NoGen + 1; ++g) {
        Release(pop.Stat[g].MAFBinsMrk);
        Release(pop.Stat[g].MAFBinsQTL);
      }
      for (int g = 0; g <= pop.NoGen + 1; ++g) Release(pop.Stat[g].LitterSizeCounts);
    }
    if (pop.Gen)
      for (int g = 0; g <= pop.NoGen; ++g) Release(pop.Gen[g].LitterSizes);
    Release(pop.Stat);
    Release(pop.Gen);
    Release(pop.OutGenoGen);
    Release(pop.OutLDGen);
    Release(pop.OutLDChr);
    Release(pop.LDSkippedGen);
    Release(pop.OutDataGen);
    Release(pop.OutCrossoverGen);
    Release(pop.OutFreqGen);
    Release(pop.SireMissRateGen);
    Release(pop.DamMissRateGen);
    Release(pop.LitterSize);
    Release(pop.LitterProb);
    // The sums over replicates are read up to the very end of the run; they go with the rest.
    Release(pop.RepSums);
  }
  Release(Pop);
  Release(Mating);
  Release(MrkIdx);
  Release(QTLIdx);
}

SIM_INSTANTIATE(void, AllocGlobalMem, ())
SIM_INSTANTIATE(void, FreeGlobalMem, ())
