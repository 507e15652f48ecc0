// Historical-population files: the statistics of the last historical generation with the
// generation table ("hp_stat"), and the monitored mean homozygosity ("hp_homo_mrk/qtl").
#include <cstdio>
#include <vector>

#include "foundation/globals.h"
#include "foundation/layout.h"
#include "historical/hist_schedule.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

template <class T>
void SimClass<T>::SaveHPHomo(int gen) {
  FILE* mrk = NoMrk > 0 ? FpHPHomoMrk : nullptr;
  FILE* qtl = NoQTL > 0 ? FpHPHomoQTL : nullptr;
  if (gen == 0) {
    if (mrk) std::fprintf(mrk, "%-6s %s\n", "Gen", "Mean homozygosity");
    if (qtl) std::fprintf(qtl, "%-6s %s\n", "Gen", "Mean homozygosity");
  }
  if (mrk) {
    std::fprintf(mrk, "%-5d %f\n", gen, HomoMrk);
    std::fflush(mrk);
  }
  if (qtl) {
    std::fprintf(qtl, "%-5d %f\n", gen, HomoQTL);
    std::fflush(qtl);
  }
}

namespace {

// One per-chromosome line: the label with the genome total, then each chromosome's value.
template <class V, class F>
void ChromLine(FILE* fp, const char* label, const char* totalFmt, const char* chrFmt, V total,
               int nChr, F value) {
  std::fprintf(fp, totalFmt, label, total);
  for (int c = 0; c < nChr; ++c) std::fprintf(fp, chrFmt, value(c));
  std::fprintf(fp, "\n");
}

}  // namespace

template <class T>
void SimClass<T>::SaveHPStat(SSumSS poly, SSumSS qtl, double scale) {
  if (!HPStat || !FpHPStat) return;
  FILE* fp = FpHPStat;
  const SHistPop<T>& hp = HistPop;

  double lm = 0.0, lf = 0.0;
  int loci = 0, mrk = 0, qtls = 0, nsMrk = 0, nsQTL = 0;
  for (int c = 0; c < NoChr; ++c) {
    const SChrom<T>& chr = Chrom[c];
    lm += chr.ChrLen * chr.MaleMapScale;
    lf += chr.ChrLen * chr.FemaleMapScale;
    mrk += chr.NoMrkInput;
    qtls += chr.NoQTLInput;
    nsMrk += chr.NoMrkNonSeg;
    nsQTL += chr.NoQTLNonSeg;
  }
  loci = mrk + qtls;

  PrintALineFormat1(80, '-', fp, "Statistics for the last historical generation");
  // After GetMeanVar the two fields hold the mean and the variance.
  const auto& [qtlMean, qtlVar] = qtl;
  const auto& [polyMean, polyVar] = poly;
  std::fprintf(fp, "Scaled QTL mean (var)       : %11.5f (%g)\n", qtlMean, qtlVar);
  std::fprintf(fp, "QTL scale factor            : %11.5f\n", scale);
  std::fprintf(fp, "Polygenic mean (var)        : %11.5f (%g)\n", polyMean, polyVar);
  std::fprintf(fp, "\n");

  std::fprintf(fp, "%29s %11s", " ", "Overall");
  for (int c = 1; c <= NoChr; ++c) {
    char name[32];
    std::snprintf(name, sizeof name, "Chr%d", c);
    std::fprintf(fp, " %9s", name);
  }
  std::fprintf(fp, "\n");

  const SChrom<T>* ch = Chrom;
  const char* const len = "%s: %11.3f";
  const char* const cnt = "%s: %11d";
  ChromLine(fp, "Chromosome length (male)    ", len, " %9.3f", lm, NoChr,
            [&](int c) { return ch[c].ChrLen * ch[c].MaleMapScale; });
  ChromLine(fp, "Chromosome length (female)  ", len, " %9.3f", lf, NoChr,
            [&](int c) { return ch[c].ChrLen * ch[c].FemaleMapScale; });
  std::fprintf(fp, "\n");
  ChromLine(fp, "No. loci                    ", cnt, " %9d", loci, NoChr,
            [&](int c) { return ch[c].NoMrkInput + ch[c].NoQTLInput; });
  ChromLine(fp, "No. markers                 ", cnt, " %9d", mrk, NoChr,
            [&](int c) { return ch[c].NoMrkInput; });
  ChromLine(fp, "No. QTL                     ", cnt, " %9d", qtls, NoChr,
            [&](int c) { return ch[c].NoQTLInput; });
  std::fprintf(fp, "\n");
  ChromLine(fp, "No. non-seg. loci           ", cnt, " %9d", nsMrk + nsQTL, NoChr,
            [&](int c) { return ch[c].NoMrkNonSeg + ch[c].NoQTLNonSeg; });
  ChromLine(fp, "No. non-seg. markers        ", cnt, " %9d", nsMrk, NoChr,
            [&](int c) { return ch[c].NoMrkNonSeg; });
  ChromLine(fp, "No. non-seg. QTL            ", cnt, " %9d", nsQTL, NoChr,
            [&](int c) { return ch[c].NoQTLNonSeg; });
  std::fprintf(fp, "\n");
  if (SelectSegLoci) {
    ChromLine(fp, "No. selected-seg. loci      ", cnt, " %9d", NoMrk + NoQTL, NoChr,
              [&](int c) { return ch[c].NoMrk + ch[c].NoQTL; });
    ChromLine(fp, "No. selected-seg. markers   ", cnt, " %9d", NoMrk, NoChr,
              [&](int c) { return ch[c].NoMrk; });
    ChromLine(fp, "No. selected-seg. QTL       ", cnt, " %9d", NoQTL, NoChr,
              [&](int c) { return ch[c].NoQTL; });
    std::fprintf(fp, "\n");
    std::fprintf(fp, "Selected-segregating:\n\n");
  }

  // A map of length 0 has no density; it is written as 0 rather than an infinity.
  auto perCM = [](double count, double length) { return length > 0 ? count / length : 0.0; };
  std::fprintf(fp, "                              %11s %11s\n", "male", "female");
  std::fprintf(fp, "Density in total            : %11.5f %11.5f per 1 cM\n", perCM(NoLoci, lm),
               perCM(NoLoci, lf));
  std::fprintf(fp, "Density for markers         : %11.5f %11.5f per 1 cM\n", perCM(NoMrk, lm),
               perCM(NoMrk, lf));
  std::fprintf(fp, "Density for QTL             : %11.5f %11.5f per 1 cM\n", perCM(NoQTL, lm),
               perCM(NoQTL, lf));

  std::fprintf(fp, "\n");
  std::fprintf(fp, "Average no. alleles         : %11.5f\n", AvgAllele);
  std::fprintf(fp, "Maximum no. alleles         : %11d\n", MaxAllele);
  std::fprintf(fp, "Minimum no. alleles         : %11d\n", MinAllele);
  std::fprintf(fp, "\n");
  std::fprintf(fp, "Average no. marker alleles  : %11.5f\n", AvgAlleleMrk);
  std::fprintf(fp, "Maximum no. marker alleles  : %11d\n", MaxAlleleMrk);
  std::fprintf(fp, "Minimum no. marker alleles  : %11d\n", MinAlleleMrk);
  std::fprintf(fp, "\n");
  std::fprintf(fp, "Average no. QTL alleles     : %11.5f\n", AvgAlleleQTL);
  std::fprintf(fp, "Maximum no. QTL alleles     : %11d\n", MaxAlleleQTL);
  std::fprintf(fp, "Minimum no. QTL alleles     : %11d\n", MinAlleleQTL);
  std::fprintf(fp, "\n");

  PrintALineFormat1(80, '-', fp, "Statistics for the historical population");
  std::fprintf(fp, "No. marker mutation events  : %11s\n", FormatNum(Mut.NoMrkMut));
  std::fprintf(fp, "No. QTL mutation events     : %11s\n", FormatNum(Mut.NoQTLMut));
  std::fprintf(fp, "No. paternal crossovers     : %11s\n", FormatNum(NoPatCrossover));
  std::fprintf(fp, "No. maternal crossovers     : %11s\n", FormatNum(NoMatCrossover));
  std::fprintf(fp, "\n");

  bool warned = false;
  if (Mut.NoMrkMutLost > 0) {
    std::fprintf(fp,
                 "Warning - %llu marker mutation events were ignored. Mutation rate for markers or "
                 "number of generations is probably high!\n  - Number of alleles per locus in a "
                 "generation cannot be larger than %d\n  - Maximum number of alleles across "
                 "generation cannot be larger than %d\n",
                 static_cast<unsigned long long>(Mut.NoMrkMutLost), static_cast<int>(_MAXNOALLELE),
                 65250);
    ++NoWarn;
    warned = true;
  }
  if (Mut.NoQTLMutLost > 0) {
    std::fprintf(fp,
                 "Warning - %llu QTL mutation events were ignored. Mutation rate for QTL or number "
                 "of generations is probably high!\n  - Number of alleles per locus in a "
                 "generation cannot be larger than %d\n  - Maximum number of alleles across "
                 "generation cannot be larger than %d\n",
                 static_cast<unsigned long long>(Mut.NoQTLMutLost), static_cast<int>(_MAXNOALLELE),
                 65250);
    ++NoWarn;
    warned = true;
  }
  if (warned) std::fprintf(fp, "\n");

  std::fprintf(fp, "%-5s  %8s %12s %12s\n", "Gen.", "Size", "No. males", "No. females");
  std::fprintf(fp, "------------------------------------------\n");
  const std::vector<int> schedule = HistSizeSchedule(hp.Gen, hp.Size, hp.NoPoints);
  std::fprintf(fp, "*%-5d %8s %12s %12s\n", 0, FormatNum(hp.Size[0]), FormatNum(hp.NMaleFirst),
               FormatNum(hp.Size[0] - hp.NMaleFirst));
  int point = 1;
  for (int g = 1; g <= hp.LastGen; ++g) {
    const int n = schedule[g];
    const int m = HistMales(schedule.data(), hp.LastGen, g, hp.NMaleFirst, hp.NMaleLast);
    const bool listed = point < hp.NoPoints && hp.Gen[point] == g;
    if (listed) ++point;
    std::fprintf(fp, listed ? "*%-5d %8s %12s %12s\n" : " %-5d %8s %12s %12s\n", g, FormatNum(n),
                 FormatNum(m), FormatNum(n - m));
  }
  std::fflush(fp);
}

SIM_INSTANTIATE(void, SaveHPHomo, (int))
SIM_INSTANTIATE(void, SaveHPStat, (SSumSS, SSumSS, double))
