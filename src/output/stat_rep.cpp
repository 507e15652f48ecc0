// Statistics over replicates: the sums gathered after every population's run, and
// "stat_rep.txt" with their means and standard errors at the end of the run.
#include <cmath>
#include <cstdio>

#include "foundation/layout.h"
#include "output/stat_row.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"
#include "system/output_folder.h"

namespace {

void Add(SSumSS& s, double x) {
  s.Sum += x;
  s.SumSq += x * x;
}

}  // namespace

template <class T>
void SimClass<T>::GetStatRep() {
  const CPopulation<T>& p = *CurPop;
  for (int g = 0; g <= p.NoGen; ++g) {
    SSumSS* b = p.RepSums + g * kRepSumBlock;
    const SGenStat& s = p.Stat[g];
    const int n = s.NMale + s.NFemale;
    Add(b[0], s.NInbred);
    // Mean and SD of F over all animals of the generation; a generation of one animal has SD 0.
    const SMeanSD f = MeanSDFromSums(n, s.SumF, s.SumF2);
    Add(b[1], f.Mean);
    b[2].Sum += f.SD;
    b[2].SumSq += f.SD * f.SD;
    const double pairs[10] = {s.HomoMean, s.HomoSD, s.PhenMean, s.PhenSD, s.PolyMean,
                              s.PolySD,   s.QTLMean, s.QTLSD,   s.ResMean,  s.ResSD};
    for (int k = 0; k < 10; ++k) Add(b[3 + k], pairs[k]);
    if (p.EBVMethod != EBVNone) {
      const double ebv[7] = {s.EBVMean, s.EBVSD,     s.AccAll, s.AccMale,
                             s.AccFemale, s.AccSire, s.AccDam};
      for (int k = 0; k < 7; ++k) Add(b[13 + k], ebv[k]);
    }
    if (NoMrk > 0 && p.OutLDGen && p.OutLDGen[g]) {
      for (int bin = 0; bin < kNoLDBins; ++bin) {
        const SLDBin& l = s.LDBins[bin];
        const double v[7] = {static_cast<double>(l.NPairs), l.MeanDPrime, l.MeanR2,
                             l.MeanX2Prime, l.SDDPrime, l.SDR2, l.SDX2Prime};
        for (int f2 = 0; f2 < 7; ++f2) Add(b[20 + 7 * bin + f2], v[f2]);
      }
    }
  }
}

template <class T>
void SimClass<T>::SaveStatRep() {
  char path[1024];
  std::snprintf(path, sizeof path, "%sstat_rep.txt", OutputFolder);
  FILE* fp = MyfopenInFolder(path, "w");
  if (TitleGiven) PrintALineInFixedBox(0, 80, fp, Title);
  std::fprintf(fp, "No. replicates: %d\n", NRep);
  PrintALineFormat1(80, '-', fp, "Statistics over replicates");
  PrintALineFormat1(80, '~', fp, "Last historical generation");
  std::fprintf(fp, "%-32s %17s %14s\n", " ", "Mean", "SE");

  auto line = [&](const char* label, int entry) {
    SSumSS s = RepSumLHG[entry];
    MeanAndSE(s, NRep);
    std::fprintf(fp, "%-32s %17.8f %14.8f\n", label, s.Sum, s.SumSq);
  };
  line("No. segregating markers", 0);
  line("No. segregating QTL", 1);
  if (SelectSegLoci) {
    line("No. selected segregating markers", 2);
    line("No. selected segregating QTL", 3);
  }
  std::fputc('\n', fp);
  line("Average no. marker alleles", 4);
  line("Maximum no. marker alleles", 6);
  line("Minimum no. marker alleles", 8);
  std::fputc('\n', fp);
  line("Average no. QTL alleles", 5);
  line("Maximum no. QTL alleles", 7);
  line("Minimum no. QTL alleles", 9);
  std::fputc('\n', fp);
  line("Density in total      (male)", 10);
  line("Density for markers   (male)", 12);
  line("Density for QTL       (male)", 14);
  std::fputc('\n', fp);
  line("Density in total    (female)", 11);
  line("Density for markers (female)", 13);
  line("Density for QTL     (female)", 15);
  std::fputc('\n', fp);

  CPopulation<T>* const keep = CurPop;
  for (int p = 0; p < NoPop; ++p) {
    CurPop = &Pop[p];
    SaveStatRepPop(fp);
  }
  CurPop = keep;
  std::fclose(fp);
}

// The current population's tables of means and standard errors by generation.
template <class T>
void SimClass<T>::SaveStatRepPop(FILE* fp) {
  const CPopulation<T>& p = *CurPop;
  PrintALineFormat1(80, '~', fp, "Population \"%s\"", p.Name);
  std::fprintf(fp, "%-5s  %17s %14s    %17s %14s\n", "Gen.", "Mean", "SE", "SD", "SE");

  // first and second are entries of a generation's block; second < 0 for a one-statistic table.
  auto table = [&](const char* title, int first, int second) {
    PrintALineFormat1(80, '-', fp, "%s", title);
    for (int g = 0; g <= p.NoGen; ++g) {
      const SSumSS* b = p.RepSums + g * kRepSumBlock;
      SSumSS a = b[first];
      MeanAndSE(a, NRep);
      if (second < 0) {
        std::fprintf(fp, "%-5d  %17.8f %14.8f    %17s %14s\n", g, a.Sum, a.SumSq, "----", "----");
        continue;
      }
      SSumSS c = b[second];
      MeanAndSE(c, NRep);
      std::fprintf(fp, "%-5d  %17.8f %14.8f    %17.8f %14.8f\n", g, a.Sum, a.SumSq, c.Sum,
                   c.SumSq);
    }
  };
  table("Inbreeding", 1, 2);
  table("Number of inbreds", 0, -1);
  table("Homozygosity", 3, 4);
  table(MaleRec ? "Phenotype" : "Phenotype (females)", 5, 6);
  table("Polygenes", 7, 8);
  table("QTL", 9, 10);
  table(MaleRec ? "Residual" : "Residual (females)", 11, 12);
  if (p.EBVMethod != EBVNone) {
    table("EBV", 13, 14);
    table("r(EBV,TBV)", 15, -1);
    table("r(EBV,TBV)_Male", 16, -1);
    table("r(EBV,TBV)_Female", 17, -1);
    table("r(EBV,TBV)_Sire", 18, -1);
    table("r(EBV,TBV)_Dam", 19, -1);
  }
  if (p.OutLD && NoMrk > 0) SaveStatRepLD(fp);
}

SIM_INSTANTIATE(void, GetStatRep, ())
SIM_INSTANTIATE(void, SaveStatRep, ())
SIM_INSTANTIATE(void, SaveStatRepPop, (FILE*))
