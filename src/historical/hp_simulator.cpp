// One replicate's historical population: generation 0 from the allele frequencies, random mating
// up to the last listed generation, then the last generation prepared as the base population.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/globals.h"
#include "foundation/layout.h"
#include "foundation/messages.h"
#include "foundation/my_rnd.h"
#include "foundation/my_time.h"
#include "genome/share_count.h"
#include "historical/hist_schedule.h"
#include "historical/hp_buffers.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"
#include "system/work_queue.h"

template <class T>
void SimClass<T>::HPSimulator(int rep) {
  SHistPop<T>& hp = HistPop;
  CMyTime lap;
  const int room = *std::max_element(hp.Size, hp.Size + hp.NoPoints);
  SRec<T>* spare = new SRec<T>[room]();
  Mut.NoMrkMut = Mut.NoMrkMutLost = Mut.NoQTLMut = Mut.NoQTLMutLost = 0;
  NoPatCrossover = NoMatCrossover = 0;

  SampleParam(rep);
  GetMrkQTLIdx();

  // Allele counts and labels start afresh every replicate.
  SLocus<T>** table = Chrom[0].Loci;
  for (int k = 0; k < NoLoci; ++k) {
    SLocus<T>& l = *table[k];
    l.NoAllele = l.NoAlleleInput;
    if (l.NoAllele == 1 && ((l.Type == 0 && Mut.MrkRecurrent) || (l.Type == 1 && Mut.QTLRecurrent)))
      l.NoAllele = 2;
    delete[] l.Labels;
    l.Labels = new unsigned short[static_cast<std::size_t>(l.NoAllele) + 1];
    l.Labels[0] = l.NoAllele;
    for (int c = 1; c <= l.NoAllele; ++c) l.Labels[c] = static_cast<unsigned short>(c);
    l.MaxLabel = l.NoAllele;
  }

  for (int k = 0; k < room; ++k) AllocRecChr(&hp.Recs[k]);
  for (int k = 0; k < room; ++k) AllocRecChr(&spare[k]);
  GenerateCompleteLD(hp.Recs);

  SampleFirstGeneration(hp.Recs);

  std::vector<int> schedule = HistSizeSchedule(hp.Gen, hp.Size, hp.NoPoints);
  PrintALineFormat1(60, '-', stdout, "Historical generations (%s)", FormatNum(hp.LastGen));
  printf("%-5s  %8s %8s %8s   %8s   %8s\n", "Gen.", "Size", "Male", "Female", "Mrk Homo",
         "QTL Homo");

  if (Mut.MrkMutRate > 0 || Mut.QTLMutRate > 0) Mut.Mutate(hp.Recs, hp.Size[0]);
  HPHomozygosity(hp.Recs, hp.Size[0], hp.NMaleFirst, LocusQTL.data());
  if (MonitorHPHomo) SaveHPHomo(0);
  if (hp.LastGen > 0)
    printf("*%-5d %8s %8s %8s   %8.4f   %8.4f\n", 0, FormatNum(hp.Size[0]),
           FormatNum(hp.NMaleFirst), FormatNum(hp.Size[0] - hp.NMaleFirst), HomoMrk, HomoQTL);

  SRec<T>* cur = HPGenerations(hp.Recs, spare, schedule.data(), LocusQTL.data(), true);
  SRec<T>* other = cur == hp.Recs ? spare : hp.Recs;

  const int n = hp.Size[hp.NoPoints - 1];
  printf("*%-5s %8s %8s %8s   %8.4f   %8.4f\n", FormatNum(hp.LastGen), FormatNum(n),
         FormatNum(hp.NMaleLast), FormatNum(n - hp.NMaleLast), HomoMrk, HomoQTL);
  fflush(stdout);

  Mut.IndexAlleles(cur, n, true);

  printf("\n");
  fflush(stdout);
  printf("No. marker mutation events  : %14s\n", FormatNum(Mut.NoMrkMut));
  printf("No. QTL mutation events     : %14s\n", FormatNum(Mut.NoQTLMut));
  printf("No. paternal crossovers     : %14s\n", FormatNum(NoPatCrossover));
  printf("No. maternal crossovers     : %14s\n", FormatNum(NoMatCrossover));
  if (Mut.NoMrkMutLost > 0) {
    Warn("%s - %s marker mutation events were ignored. Mutation rate for markers or number of "
         "generations is probably too large!\n  - Number of alleles per locus in a generation "
         "cannot be larger than %s\n  - Maximum number of alleles across generation cannot be "
         "larger than %s\n",
         WarnTag, FormatNum(Mut.NoMrkMutLost), FormatNum(_MAXNOALLELE), FormatNum(65250));
    ++NoWarn;
  }
  if (Mut.NoQTLMutLost > 0) {
    Warn("%s - %s QTL mutation events were ignored. Mutation rate for QTL or number of "
         "generations is probably too large!\n  - Number of alleles per locus in a generation "
         "cannot be larger than %s\n  - Maximum number of alleles across generation cannot be "
         "larger than %s\n",
         WarnTag, FormatNum(Mut.NoQTLMutLost), FormatNum(_MAXNOALLELE), FormatNum(65250));
    ++NoWarn;
  }
  printf("\n");
  fflush(stdout);
  printf("Last historical generation:\n");
  fflush(stdout);

  AllocQAEffectMem();
  SampleQAEffect();

  if (SelectSegLoci) {
    const int mrkBefore = NoMrk, qtlBefore = NoQTL;
    SelectSegregatingLoci_LHG(cur);
    HPHomozygosity(cur, n, hp.NMaleLast, LocusQTL.data());
    if (mrkBefore > 0 || qtlBefore > 0) {
      if (MafThrMrk > -1) printf("   Marker MAF threshold     : %g\n", MafThrMrk);
      if (MafThrQTL > -1) printf("   QTL MAF threshold        : %g\n", MafThrQTL);
      if (AscertBias2 > -1)
        printf("   Ascertainment bias       : %g  %g\n", AscertBias1, AscertBias2);
      if (mrkBefore > 0)
        printf("   No. markers selected     : %-7s out of %-12s (Homo = %g)\n", FormatNum(NoMrk),
               FormatNum(mrkBefore), HomoMrk);
      if (qtlBefore > 0)
        printf("   No. QTL selected         : %-7s out of %-12s (Homo = %g)\n", FormatNum(NoQTL),
               FormatNum(qtlBefore), HomoQTL);
      fflush(stdout);
    }
  }

  // The base animals, males first.
  const double sdPoly = std::sqrt(VarPoly), sdRes = std::sqrt(VarRes);
  for (int k = 0; k < n; ++k) {
    SRec<T>& r = cur[k];
    r.ID = 0;
    r.Gen = 0;
    r.NMPrg = r.NFPrg = 0;
    r.Sire = r.Dam = &UnknownParent;
    r.F = 0.0;
    TakeShareSlot(&r, SharePool, SharePoolUsed, 0);
    if (k < hp.NMaleLast) {
      r.Sex = 1;
      r.HasRec = MaleRec;
    } else {
      r.Sex = 0;
      r.HasRec = true;
    }
    r.Polygene = sdPoly * MyRnd.NormalRnd();
    r.Res = r.HasRec ? sdRes * MyRnd.NormalRnd() : 0.0;
    hp.List[k] = &r;
  }
  HPMrkHomozy(cur, n, LocusQTL.data());

  double scale = 1.0;
  ScaleQAEffect(cur, n, scale);

  double lm = 0.0, lf = 0.0;
  for (int c = 0; c < NoChr; ++c) {
    lm += Chrom[c].ChrLen * Chrom[c].MaleMapScale;
    lf += Chrom[c].ChrLen * Chrom[c].FemaleMapScale;
  }
  // A map of length 0 has no density; such a sum gets 0 rather than an infinity.
  auto perCM = [](double count, double len) { return len > 0 ? count / len : 0.0; };
  const double figures[12] = {AvgAlleleMrk,         AvgAlleleQTL,         double(MaxAlleleMrk),
                              double(MaxAlleleQTL), double(MinAlleleMrk), double(MinAlleleQTL),
                              perCM(NoLoci, lm),    perCM(NoLoci, lf),    perCM(NoMrk, lm),
                              perCM(NoMrk, lf),     perCM(NoQTL, lm),     perCM(NoQTL, lf)};
  for (int k = 0; k < 12; ++k) {
    RepSumLHG[4 + k].Sum += figures[k];
    RepSumLHG[4 + k].SumSq += figures[k] * figures[k];
  }

  {
    CThread_WQ wq(0, static_cast<unsigned long>(n), NThread, 256, 8, 3);
    wq.StartWorkers([&] { Compute_QTL_Var_Thread(&wq, cur, hp.NMaleLast); });
    wq.RunWorkerPass(true);
    wq.Terminate();
  }

  SSumSS poly{0.0, 0.0}, qtl{0.0, 0.0};
  for (int k = 0; k < n; ++k) {
    poly.Sum += cur[k].Polygene;
    poly.SumSq += cur[k].Polygene * cur[k].Polygene;
    qtl.Sum += cur[k].QTL;
    qtl.SumSq += cur[k].QTL * cur[k].QTL;
  }
  GetMeanVar(poly, n);
  GetMeanVar(qtl, n);
  printf("   QTL mean (var)           : %11.5f (%g)           Scale = %.5f\n", qtl.Sum, qtl.SumSq,
         scale);
  printf("   Polygenic mean (var)     : %11.5f (%g)\n", poly.Sum, poly.SumSq);
  printf("\nChr   %10s   %10s   %10s\n", "Length", "No. Markers", "No. QTLs");
  for (int c = 0; c < NoChr; ++c)
    printf(Chrom[c].XChr ? "%3d S %10.5f   %10s   %10s\n" : "%3d   %10.5f   %10s   %10s\n", c + 1,
           Chrom[c].ChrLen, FormatNum(Chrom[c].NoMrk), FormatNum(Chrom[c].NoQTL));
  fflush(stdout);

  SaveHPStat(poly, qtl, scale);

  // Keep the buffer of the last generation; the records past its size and the other buffer
  // lose their genomes now.
  for (int k = n; k < room; ++k) FreeHaplotypes(&cur[k]);
  hp.Recs = cur;
  for (int k = 0; k < room; ++k) FreeHaplotypes(&other[k]);
  delete[] other;

  const char* t = lap.PrintTime_Str();
  for (int k = 59 - static_cast<int>(std::strlen(t)); k > 0; --k) putchar('-');
  printf(" %s\n", t);
}

SIM_INSTANTIATE(void, HPSimulator, (int))
