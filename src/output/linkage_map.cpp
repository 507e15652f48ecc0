// Linkage-map files: marker, QTL and merged maps of the replicate's genome, with male and
// female positions when any chromosome has a sex-specific map scale.
#include <cmath>
#include <cstdio>

#include "sim/instantiate.h"
#include "sim/sim_class.h"

template <class T>
void SimClass<T>::SaveLinkageMap(char isQTL, bool both) {
  FILE* fp = both ? FpLmMrkQTL : (isQTL ? FpLmQTL : FpLmMrk);
  if (!fp) return;
  bool sexSpecific = false;
  for (int c = 0; c < NoChr; ++c)
    if (std::fabs(Chrom[c].MaleMapScale - 1) > 1e-12 ||
        std::fabs(Chrom[c].FemaleMapScale - 1) > 1e-12)
      sexSpecific = true;

  const int width = 11, decimals = 5;
  char header[100], row[100];
  if (sexSpecific) {
    std::snprintf(header, sizeof header, "%%-7s %%7s %%%ds %%%ds %%%ds\n", width, width, width);
    std::snprintf(row, sizeof row, "%%6d %%%d.%df %%%d.%df %%%d.%df\n", width, decimals, width,
                  decimals, width, decimals);
  } else {
    std::snprintf(header, sizeof header, "%%-7s %%7s %%%ds\n", width);
    std::snprintf(row, sizeof row, "%%6d %%%d.%df\n", width, decimals);
  }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  if (sexSpecific)
    std::fprintf(fp, header, "ID", "Chr", "Input_Pos", "Male_Map", "Female_Map");
  else
    std::fprintf(fp, header, "ID", "Chr", "Position");

  int nMrk = 0, nQTL = 0;
  for (int c = 0; c < NoChr; ++c) {
    const SChrom<T>& chr = Chrom[c];
    for (int k = 0; k < chr.NoMrk + chr.NoQTL; ++k) {
      const SLocus<T>& l = *chr.Loci[k];
      const int number = l.Type == 1 ? ++nQTL : ++nMrk;
      if (!both && l.Type != isQTL) continue;
      std::fprintf(fp, l.Type == 1 ? "Q%-6d " : "M%-6d ", number);
      if (sexSpecific)
        std::fprintf(fp, row, c + 1, l.Pos, l.Pos * chr.MaleMapScale, l.Pos * chr.FemaleMapScale);
      else
        std::fprintf(fp, row, c + 1, l.Pos);
    }
  }
#pragma GCC diagnostic pop
  std::fflush(fp);
}

SIM_INSTANTIATE(void, SaveLinkageMap, (char, bool))
