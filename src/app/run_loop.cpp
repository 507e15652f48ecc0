// The simulation run: thread count, parameter summary, run-wide tables and the replicates.
#include <cstdio>
#include <cstring>

#include "app/run_loop_util.h"
#include "app/run_memory.h"
#include "foundation/globals.h"
#include "foundation/layout.h"
#include "foundation/messages.h"
#include "foundation/my_time.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"
#include "system/output_folder.h"
#include "system/work_queue.h"

template <class T>
void SimClass<T>::Run() {
  NThread = ResolveThreadCount(NThread);
  Inbred.NoThread = NThread;
  PrintRunSummary();

  AllocGlobalMem();
  Mut.Loci = Chrom[0].Loci;
  Mut.MrkIdx = MrkIdx;
  Mut.QTLIdx = QTLIdx;
  Mut.NoQTL = NoQTL;
  Mut.NoMrk = NoMrk;
  Mut.NoQTLSlots = 2 * NoQTL;
  Mut.NoMrkSlots = 2 * NoMrk;
  Mut.NoThreads = NThread;
  Mut.AlleleLabel = AlleleLabel;
  Mut.MrkMutated = new unsigned char[NoMrk > 0 ? NoMrk : 1];
  Mut.QTLMutated = new unsigned char[NoQTL > 0 ? NoQTL : 1];

  FpHPStat = FpHPHomoMrk = FpHPHomoQTL = FpLmMrk = FpLmQTL = FpLmMrkQTL = FpFreqMrk = FpFreqQTL =
      FpEffectQTL = FpData = FpPedigree = FpStat = FpCrosso = FpLDDecay = FpMrk = FpQTL =
          FpMrkQTL = nullptr;

  // NRep ends as the number of replicates that ran, even when "nrep.txt" lowered it below them.
  RunReplicateLoop(
      NRep,
      [this](int rep) {
        CheckFolderLock();  // no other run cleared the folder or wrote into it meanwhile
        RunOneRep(rep);
      },
      [this](int n) { return ReadWantedReplicates(OutputFolder, n); });

  if (NRep > 1) SaveStatRep();
  delete[] Mut.MrkMutated;
  delete[] Mut.QTLMutated;
  Mut.MrkMutated = Mut.QTLMutated = nullptr;
  for (int p = 0; p < NoPop; ++p) {
    delete[] Pop[p].RepSums;
    Pop[p].RepSums = nullptr;
  }
  FreeGlobalMem();
}

template <class T>
void SimClass<T>::PrintRunSummary() {
  Info("\n");
  Info("Max. no. threads                 : %d\n", NThread);
  Info("No. replicates                   : %s\n", FormatNum(NRep));
  Info("No. populations                  : %d\n", NoPop);
  if (SkipInbreeding)
    Info("Inbreeding                       : skipped\n");
  else if (JointPop && NoPop > 1)
    Info("Inbreeding                       : across all populations\n");
  Info("h2                               : %g\n", H2);
  Info("Polygenic variance               : %g\n", VarPoly);
  Info("QTL variance                     : %g\n", VarQTL);
  Info("Residual variance                : %g\n", VarRes);
  Info("Phenotypic variance              : %g\n", PhVar);
  Info("No. chromosomes                  : %d\n", NoChr);
  Info("No. QTL in total                 : %s\n", FormatNum(NoQTL));
  Info("No. markers in total             : %s\n", FormatNum(NoMrk));
  auto rate = [](const char* label, double r, double shape) {
    Info("%s : %g", label, r);
    if (shape > 0) Info(" /rndg %g", shape);
    Info("\n");
  };
  if (MissRateMrk > 0 || MissRateQTL > 0) {
    rate("Rate of missing marker genotypes", MissRateMrk, MissShapeMrk);
    rate("Rate of missing QTL genotypes   ", MissRateQTL, MissShapeQTL);
  }
  if (ErrRateMrk > 0 || ErrRateQTL > 0) {
    rate("Rate of marker genotyping errors", ErrRateMrk, ErrShapeMrk);
    rate("Rate of QTL genotyping errors   ", ErrRateQTL, ErrShapeQTL);
  }
  Info("Marker mutation rate             : %g\n", Mut.MrkMutRate);
  Info("QTL mutation rate                : %g\n", Mut.QTLMutRate);
  Info("Crossover interference           : %g\n", Interference);
  Info("\n");
}

template <class T>
void SimClass<T>::RunOneRep(int rep) {
  CMyTime repTime;
  PrintALineFormat1(60, '~', stdout, "Replicate %3d", rep);
  InfoRpt("Replicate %3d\n", rep);
  fflush(stdout);
  if (rptfp) fflush(rptfp);

  Inbred.MaxNoPed = 0;
  SimLitterSize(rep);
  SetMemoryUse("the animal records of replicate %d", rep);

  SHistPop<T>& hp = HistPop;
  int room = 0;
  for (int i = 0; i < hp.NoPoints; ++i) room = hp.Size[i] > room ? hp.Size[i] : room;
  const int last = hp.NoPoints > 0 ? hp.Size[hp.NoPoints - 1] : 0;
  hp.Recs = new SRec<T>[room]();
  hp.List = new SRec<T>*[last > 0 ? last : 1]();

  NoBorn = 0;
  for (int p = 0; p < NoPop; ++p) {
    CPopulation<T>& pop = Pop[p];
    CurPop = &pop;
    pop.Anim = new SRec<T>[pop.NoAnim]();
    pop.Cand = new SRec<T>*[pop.NoAnim]();
    pop.Sires = new SRec<T>*[pop.MaxSires]();
    pop.Dams = new SRec<T>*[pop.MaxDams]();
    NoBorn += pop.NoAnim - (pop.NoFounderMales + pop.NoFounderFemales);
  }
  SharePool = new unsigned short[NoBorn + last];
  IDFlag = new unsigned char[NoBorn + last + 1];
  LastID = 0;
  SharePoolUsed = 0;

  for (int p = 0; p < NoPop; ++p)
    for (int g = 0; g <= Pop[p].NoGen; ++g) Pop[p].Gen[g].FounderUse = 0;
  for (int p = 0; p < NoPop; ++p)
    for (int f = 0; f < Pop[p].NoFounderGroups; ++f) {
      const SFounderGroup<T>& grp = Pop[p].Founder[f];
      if (grp.Src) grp.Src->Gen[grp.Gen].FounderUse += 1;
    }

  InitializeRep();
  OpenOutputStreams(rep, true);
  SetMemoryUse("the historical population of replicate %d", rep);
  HPSimulator(rep);
  SetMemoryUse("the founders and linkage maps of replicate %d", rep);
  ChooseFromHistPop();

  if (LinkageMap) {
    OpenLinkageMaps(rep);
    if (AnySeq && NoLoci > 0) SaveLinkageMap(0, true);
    if (NoMrk > 0) SaveLinkageMap(0, false);
    if (NoQTL > 0) SaveLinkageMap(1, false);
  }
  if (AlleleEffect && NoQTL > 0) SaveQTLEffects();
  CloseRunWideFiles();

  for (int p = 0; p < NoPop; ++p) {
    CMyTime popTime;
    CurPop = &Pop[p];
    SetPopulationUse(CurPop->Name, rep);
    PrintALineFormat1(60, '-', stdout, "Population \"%s\"", CurPop->Name);
    OpenOutputStreams(rep, false);
    RunRep(rep);
    SetMemoryUse("the data and statistics files of population \"%s\" in replicate %d",
                 CurPop->Name, rep);
    GetStatRep();
    if (CurPop->OutData) SaveData();
    if (CurPop->OutStat) SaveStat();
    if (CurPop->OutLD && NoMrk > 0) SaveLD();
    fputs(TimeLine('-', popTime.PrintTime_Str()).c_str(), stdout);
    ClosePopFiles();
  }

  SetMemoryUse("the pedigree file of replicate %d", rep);
  SavePedigree();
  FreePopMem();
  RunUserCommand(rep);
  fputs(TimeLine('~', repTime.PrintTime_Str()).c_str(), stdout);
  fputs("\n", stdout);
  fflush(stdout);
}

SIM_INSTANTIATE(void, Run, ())
SIM_INSTANTIATE(void, PrintRunSummary, ())
SIM_INSTANTIATE(void, RunOneRep, (int))
