// The linkage-disequilibrium part of the statistics over replicates.
#include <cstdio>
#include <string>

#include "foundation/layout.h"
#include "output/stat_row.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

template <class T>
void SimClass<T>::SaveStatRepLD(FILE* fp) {
  const CPopulation<T>& p = *CurPop;
  bool anySkipped = false, anyListed = false;
  for (int g = 0; g <= p.NoGen; ++g) {
    if (p.LDSkippedGen && p.LDSkippedGen[g]) {
      if (!anySkipped) std::fprintf(fp, "%s\n", std::string(80, '-').c_str());
      anySkipped = true;
      std::fprintf(fp,
                   "LD calculation is skipped for generation %3d. Number of alleles is too large "
                   "(>%d).\n",
                   g, 20);
    }
    anyListed = anyListed || (p.OutLDGen && p.OutLDGen[g]);
  }
  if (!anyListed) return;

  auto meanSE = [&](int g, int entry) {
    SSumSS s = p.RepSums[g * kRepSumBlock + entry];
    MeanAndSE(s, NRep);
    return s;
  };

  PrintALineFormat1(80, '-', fp, "No marker pairs for each bin (LD decay)");
  for (int g = 0; g <= p.NoGen; ++g) {
    if (!p.OutLDGen[g]) continue;
    std::fprintf(fp, "Generation %d\n", g);
    std::fprintf(fp, "Bin\n");
    for (int b = 0; b < kNoLDBins; ++b) {
      if (!PrintLDBin(b, fp)) continue;
      const SSumSS n = meanSE(g, 20 + 7 * b);
      std::fprintf(fp, "%15.4f %14.4f    %17s %14s\n", n.Sum, n.SumSq, "----", "----");
    }
    std::fputc('\n', fp);
  }

  const char* const titles[3] = {"Mean D' (LD decay)", "Mean R2 (LD decay)",
                                 "Mean X2' (LD decay)"};
  for (int t = 0; t < 3; ++t) {
    PrintALineFormat1(80, '-', fp, "%s", titles[t]);
    for (int g = 0; g <= p.NoGen; ++g) {
      if (!p.OutLDGen[g]) continue;
      std::fprintf(fp, "Generation %d\n", g);
      std::fprintf(fp, "Bin\n");
      for (int b = 0; b < kNoLDBins; ++b) {
        if (!PrintLDBin(b, fp)) continue;
        const SSumSS m = meanSE(g, 20 + 7 * b + 1 + t);
        const SSumSS sd = meanSE(g, 20 + 7 * b + 4 + t);
        std::fprintf(fp, "%15.4f %14.4f    %17.4f %14.4f\n", m.Sum, m.SumSq, sd.Sum, sd.SumSq);
      }
      std::fputc('\n', fp);
    }
  }
}

SIM_INSTANTIATE(void, SaveStatRepLD, (FILE*))
