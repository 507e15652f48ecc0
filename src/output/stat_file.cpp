// The population statistics file: tables by generation from the population's statistics rows.
#include <cstdio>
#include <vector>

#include "foundation/layout.h"
#include "output/stat_row.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

namespace {

void GenLabel(FILE* fp, int k, int overall) {
  if (k == overall)
    std::fputs("Overall", fp);
  else
    std::fprintf(fp, "%-7d", k);
}

void MeanSDHeader(FILE* fp) { std::fprintf(fp, "%-7s  %17s %17s\n", "Gen.", "Mean", "SD"); }

// One mean/SD table over the generation rows and the Overall row.
template <class F>
void MeanSDTable(FILE* fp, const SGenStat* stat, int ng, const char* title, F field) {
  std::fputc('\n', fp);
  PrintALineFormat1(50, '-', fp, "%s", title);
  MeanSDHeader(fp);
  for (int k = 0; k <= ng + 1; ++k) {
    GenLabel(fp, k, ng + 1);
    const SMeanSD v = field(stat[k]);
    std::fprintf(fp, "  %17.8f %17.8f\n", v.Mean, v.SD);
  }
}

}  // namespace

template <class T>
void SimClass<T>::SaveStat() {
  FILE* fp = FpStat;
  if (!fp) return;
  const CPopulation<T>& p = *CurPop;
  const SGenStat* st = p.Stat;
  const int ng = p.NoGen;

  // Inbreeding of the inbred animals and of all animals of each generation.
  std::fputc('\n', fp);
  PrintALineFormat1(50, '-', fp, "Inbreeding");
  std::fprintf(fp, "                     Inbred          All\n");
  std::fprintf(fp, "%-7s  %6s   %6s %6s   %6s %6s\n", "Gen.", "No.", "Mean", "SD", "Mean", "SD");
  for (int k = 0; k <= ng + 1; ++k) {
    const SGenStat& s = st[k];
    const bool overall = k == ng + 1;
    const SMeanSD inbred = MeanSDFromSums(s.NInbred, s.SumF, s.SumF2);
    const SMeanSD all =
        MeanSDFromSums(overall ? p.NoAnim : s.NMale + s.NFemale, s.SumF, s.SumF2);
    GenLabel(fp, k, ng + 1);
    std::fprintf(fp, "  %6d   %6.4f %6.4f", s.NInbred, inbred.Mean, inbred.SD);
    std::fprintf(fp, overall ? "   %6.4f %6.4f\n" : "   %5.4f %5.4f\n", all.Mean, all.SD);
  }

  MeanSDTable(fp, st, ng, "Homozygosity",
              [](const SGenStat& s) { return SMeanSD{s.HomoMean, s.HomoSD}; });
  MeanSDTable(fp, st, ng, MaleRec ? "Phenotype" : "Phenotype (females)",
              [](const SGenStat& s) { return SMeanSD{s.PhenMean, s.PhenSD}; });
  if (VarPoly > 0)
    MeanSDTable(fp, st, ng, "Polygenes",
                [](const SGenStat& s) { return SMeanSD{s.PolyMean, s.PolySD}; });
  else
    std::fputs("\nPolygenic variance is zero.\n", fp);
  if (VarQTL > 0)
    MeanSDTable(fp, st, ng, "QTL", [](const SGenStat& s) { return SMeanSD{s.QTLMean, s.QTLSD}; });
  else
    std::fputs("\nQTL variance is zero.\n", fp);
  MeanSDTable(fp, st, ng, MaleRec ? "Residual" : "Residual (females)",
              [](const SGenStat& s) { return SMeanSD{s.ResMean, s.ResSD}; });

  if (p.EBVMethod != EBVNone) {
    std::fputc('\n', fp);
    PrintALineFormat1(60, '-', fp, "EBV");
    MeanSDHeader(fp);
    for (int k = 0; k <= ng; ++k)
      std::fprintf(fp, "%-7d  %17.8f %17.8f\n", k, st[k].EBVMean, st[k].EBVSD);
    PrintALineFormat1(100, '-', fp, "accuracy of EBV");
    std::fprintf(fp, "%-7s  %17s %17s %17s %17s %17s\n", "Gen.", "r(EBV,TBV)", "r(EBV,TBV)_Male",
                 "r(EBV,TBV)_Female", "r(EBV,TBV)_Sire", "r(EBV,TBV)_Dam");
    for (int k = 0; k <= ng; ++k)
      std::fprintf(fp, "%-7d  %17.4f %17.4f %17.4f %17.4f %17.4f\n", k, st[k].AccAll,
                   st[k].AccMale, st[k].AccFemale, st[k].AccSire, st[k].AccDam);
  }

  SaveStatStructure(fp);
  SaveStatGenotypeRates(fp, false);
  SaveStatGenotypeRates(fp, true);
  std::fflush(fp);
}

// Animals, sexes, selected and culled parents by generation, and the litter-size distribution.
template <class T>
void SimClass<T>::SaveStatStructure(FILE* fp) {
  const CPopulation<T>& p = *CurPop;
  const SGenStat* st = p.Stat;
  const int ng = p.NoGen;
  auto share = [](long long males, long long all) {
    return all > 0 ? static_cast<double>(males) / all : 0.0;
  };

  std::fputc('\n', fp);
  PrintALineFormat1(100, '-', fp, "Structure");
  std::fprintf(fp, "%-7s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s\n", "Gen.", "Progeny", "Male%",
               "Male", "Selected", "Female", "Selected", "Sire", "Culled", "Dam", "Culled");
  long long sum[10] = {};
  for (int k = 0; k <= ng; ++k) {
    const SGenStat& s = st[k];
    const int row[10] = {s.NMale + s.NFemale, s.NMale,      s.NSelectedMales, s.NFemale,
                         s.NSelectedFemales,  p.Gen[k].NoSires, s.NCulledSires, p.Gen[k].NoDams,
                         s.NCulledDams,       0};
    for (int c = 0; c < 9; ++c) sum[c] += row[c];
    std::fprintf(fp, "%-7d %8d %f %8d %8d %8d %8d %8d %8d %8d %8d\n", k, row[0],
                 share(row[1], row[0]), row[1], row[2], row[3], row[4], row[5], row[6], row[7],
                 row[8]);
  }
  std::fprintf(fp, "%-7s %8lld %f %8lld %8lld %8lld %8lld %8lld %8lld %8lld %8lld\n", "Overall",
               sum[0], share(sum[1], sum[0]), sum[1], sum[2], sum[3], sum[4], sum[5], sum[6],
               sum[7], sum[8]);

  if (p.NoLitterClasses <= 1) return;
  std::fputc('\n', fp);
  PrintALineFormat1(100, '-', fp, "Litter size distribution");
  std::fprintf(fp, "%-7s", "Gen.\\LS");
  for (int c = 0; c < p.NoLitterClasses; ++c) std::fprintf(fp, " %8d", p.LitterSize[c]);
  std::fputc('\n', fp);
  std::vector<long long> total(p.NoLitterClasses, 0);
  for (int k = 0; k <= ng; ++k) {
    std::fprintf(fp, "%-7d", k);
    for (int c = 0; c < p.NoLitterClasses; ++c) {
      const int n = st[k].LitterSizeCounts ? st[k].LitterSizeCounts[c] : 0;
      total[c] += n;
      std::fprintf(fp, " %8d", n);
    }
    std::fputc('\n', fp);
  }
  std::fprintf(fp, "%-7s", "Overall");
  for (long long n : total) std::fprintf(fp, " %8lld", n);
  std::fputc('\n', fp);
}

// Percentages of genotypes written as missing (errors false) or with an error (errors true), for
// the generations whose genotypes are written; the genotypes of all animals of the generation are
// the denominator, the missing ones too, whichever sexes' genotypes are written.
template <class T>
void SimClass<T>::SaveStatGenotypeRates(FILE* fp, bool errors) {
  const CPopulation<T>& p = *CurPop;
  const bool mrk = (errors ? ErrRateMrk : MissRateMrk) > 0 && NoMrk > 0;
  const bool qtl = (errors ? ErrRateQTL : MissRateQTL) > 0 && NoQTL > 0;
  bool anyWritten = false;
  for (int k = 0; k <= p.NoGen && p.OutGenoGen; ++k) anyWritten = anyWritten || p.OutGenoGen[k];
  if (!(mrk || qtl) || !anyWritten) return;

  std::fputc('\n', fp);
  PrintALineFormat1(50, '-', fp, "%s",
                    errors ? "Percentage of genotyping errors" : "Percentage of missing genotypes");
  std::fprintf(fp, "%-7s", "Gen.");
  if (mrk) std::fprintf(fp, "  %17s", "Mrk%");
  if (qtl) std::fprintf(fp, "  %17s", "QTL%");
  std::fputc('\n', fp);
  for (int k = 0; k <= p.NoGen; ++k) {
    if (!p.OutGenoGen[k]) continue;
    const SGenStat& s = p.Stat[k];
    const double n = s.NMale + s.NFemale;
    auto percent = [n](unsigned long long count, int loci) {
      return n > 0 ? 100.0 * static_cast<double>(count) / n / loci : 0.0;
    };
    std::fprintf(fp, "%-7d", k);
    if (mrk) std::fprintf(fp, "  %17.8f", percent(errors ? s.NErrMrk : s.NMissMrk, NoMrk));
    if (qtl) std::fprintf(fp, "  %17.8f", percent(errors ? s.NErrQTL : s.NMissQTL, NoQTL));
    std::fputc('\n', fp);
  }
}

SIM_INSTANTIATE(void, SaveStat, ())
SIM_INSTANTIATE(void, SaveStatStructure, (FILE*))
SIM_INSTANTIATE(void, SaveStatGenotypeRates, (FILE*, bool))
