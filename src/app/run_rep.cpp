// One recent population through one replicate: generation 0 from its founders, then the
// generations 1 .. ng, each with one progress line followed by the warnings deferred during it.
#include <cstdio>
#include <memory>
#include <new>

#include "app/run_memory.h"
#include "foundation/globals.h"
#include "foundation/layout.h"
#include "foundation/messages.h"
#include "foundation/print_warn.h"
#include "genome/share_count.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

template <class T>
void SimClass<T>::RunRep(int) {
  CPopulation<T>& p = *CurPop;

  // Generation 0: the founders.
  const int last0 = p.Gen[0].Last;
  Progress("G%-5d Size=%-7d", 0, p.Gen[0].Size);
  // Each step names itself as the memory use, for the message when memory runs out.
  SetGenerationUse("founders", 0);
  ChooseFromRecentPop();
  SetGenerationUse("linkage-disequilibrium statistics", 0);
  ComputeLDStat(0, 0, last0, p.Anim);
  SetGenerationUse("genotype and allele-frequency files", 0);
  SaveGenotypesOf(0, last0, 0);
  if (p.OutFreq) SaveAlleleFreq(0, last0, 0);
  SetGenerationUse("pedigree and statistics", 0);
  Inbred.AllocMem(CurPop, NoPop, JointPop);
  ComputeMeanVar(0, 0, last0);
  UseObservedVarA(0);
  PedigreeAddFounders();
  Inbred.ComputeF(p.Anim[0].ID, SkipInbreeding);
  PedigreeCopies(0, last0);
  SetGenerationUse("breeding values", 0);
  EstimateEBV_Base();
  Progress("\n");
  if (p.OutCrossover) WriteCrossoverHeader();
  const bool coancestry = p.MatingDesign == MatingMinF || p.MatingDesign == MatingMaxF;
  if (coancestry) {
    SetGenerationUse("sire-by-dam coancestries of the mating design", 1);
    AllocCoanMat();
  }

  for (int g = 1; g <= p.NoGen; ++g) {
    const int first = p.Gen[g].First, last = p.Gen[g].Last;
    Progress("G%-5d Size=%-7d", g, p.Gen[g].Size);
    ProgenySimulator(g, first, last);
    SetGenerationUse("statistics", g);
    ComputeMeanVar(g, first, last);
    SetGenerationUse("linkage-disequilibrium statistics", g);
    ComputeLDStat(g, first, last, p.Anim);
    UseObservedVarA(g);
    SetGenerationUse("genotype and allele-frequency files", g);
    SaveGenotypesOf(first, last, g);
    if (p.OutFreq) SaveAlleleFreq(first, last, g);
    SetGenerationUse("breeding values", g);
    EstimateEBV(g, first, last);
    // The last generation is neither culled nor selected from.
    SetGenerationUse("selection and culling", g);
    if (g < p.NoGen) {
      Sort.SortParents(CurPop, g, MaleRec, p.CullDesign, p.SelDesign);
      Sort.SortRP(CurPop, first, last, MaleRec, p.SelDesign);
      CullAndSelect(g, first, last);
    }
    SetGenerationUse("pedigree", g);
    for (int r = first; r <= last; ++r) FreeIfUnheld(&p.Anim[r]);
    PedigreeCopies(first, last);
    Progress("\n");
    PW.DumpWarn(rptfp);
  }

  if (coancestry) FreeCoanMat();
  SetGenerationUse("statistics", p.NoGen);
  ReleaseLastParents();
  ReleasePopPedigree();
  ComputeMeanVar(p.NoGen + 1, 0, p.NoAnim - 1);
  // Warnings deferred after the last progress line of the run (a last population without
  // generations after its founders) are printed now rather than lost.
  if (CurPop == Pop + NoPop - 1) PW.DumpWarn(rptfp);
}

// Markers and QTL in one file with the seq format, else one file per locus kind.
template <class T>
void SimClass<T>::SaveGenotypesOf(int first, int last, int gen) {
  const CPopulation<T>& p = *CurPop;
  if (!p.OutGeno) return;
  if (p.GenoFormat & GenoSeq) {
    if (NoLoci > 0) SaveGenotype(first, last, gen, 0);
    return;
  }
  if (NoMrk > 0) SaveGenotype(first, last, gen, 0);
  if (NoQTL > 0) SaveGenotype(first, last, gen, 1);
}

// With true_av the additive variance follows the one observed in each generation.
template <class T>
void SimClass<T>::UseObservedVarA(int gen) {
  CPopulation<T>& p = *CurPop;
  if (!p.TrueAv) return;
  p.VarA = p.Stat[gen].TBVSD * p.Stat[gen].TBVSD;
  InfoRpt("Info - Pop \"%s\" G%d: Observed additive variance is used. (VA = %g)\n", p.Name, gen,
          p.VarA);
  std::fflush(stdout);
  if (rptfp) std::fflush(rptfp);
}

template <class T>
void SimClass<T>::WriteCrossoverHeader() {
  PrintALineFormat1(40, '-', FpCrosso, "Crossover output");
  std::fprintf(FpCrosso, "I = Individual\n");
  std::fprintf(FpCrosso, "S C{} = Sire Choromosome{Positions}\n");
  std::fprintf(FpCrosso, "D C{} = Dam  Choromosome{Positions}\n\n");
}

// Sire-by-dam coancestries: one block of rows x columns, row i at i * MaxDams. A failure
// throws std::bad_alloc, which stops the run naming the population and generation.
template <class T>
void SimClass<T>::AllocCoanMat() {
  const CPopulation<T>& p = *CurPop;
  const long long rows = p.MaxSires > 0 ? p.MaxSires : 1;
  const long long cols = p.MaxDams > 0 ? p.MaxDams : 1;
  std::unique_ptr<double*[]> index(new double*[rows]);
  double* block = new double[rows * cols];
  CoanMat = index.release();
  for (long long i = 0; i < rows; ++i) CoanMat[i] = block + i * cols;
}

template <class T>
void SimClass<T>::FreeCoanMat() {
  delete[] CoanMat[0];
  delete[] CoanMat;
  CoanMat = nullptr;
}

// The parents of the last generation give up their place in the lists.
template <class T>
void SimClass<T>::ReleaseLastParents() {
  const CPopulation<T>& p = *CurPop;
  if (p.NoGen == 0) return;  // generation 0 holds no parent counts
  const SGenRec& last = p.Gen[p.NoGen];
  for (int i = 0; i < last.NoSires; ++i) ReleaseShare(p.Sires[i]);
  for (int i = 0; i < last.NoDams; ++i) ReleaseShare(p.Dams[i]);
}

SIM_INSTANTIATE(void, RunRep, (int))
SIM_INSTANTIATE(void, SaveGenotypesOf, (int, int, int))
SIM_INSTANTIATE(void, UseObservedVarA, (int))
SIM_INSTANTIATE(void, WriteCrossoverHeader, ())
SIM_INSTANTIATE(void, AllocCoanMat, ())
SIM_INSTANTIATE(void, FreeCoanMat, ())
SIM_INSTANTIATE(void, ReleaseLastParents, ())
