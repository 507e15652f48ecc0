// The animal data file: one line per animal of the requested generations, with parents shown as
// unknown at the population's missing-parent rates.
#include <cstdio>
#include <vector>

#include "foundation/my_rnd.h"
#include "output/data_file_missing.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

template <class T>
void SimClass<T>::SaveData() {
  FILE* fp = FpData;
  if (!fp) return;
  const CPopulation<T>& p = *CurPop;
  const bool ebv = p.EBVMethod != EBVNone;

  std::fprintf(fp, "%-7s %-7s %-7s", "Progeny", "Sire", "Dam");
  if (p.MissingParents) std::fprintf(fp, " %-7s %-7s", "Sire*", "Dam*");
  std::fprintf(fp, " %-4s %-3s %-5s %-5s %-8s %-8s %-9s %-9s %-9s %-9s", "Sex", "G", "NMPrg",
               "NFPrg", "F", "Homo", "Phen", "Res", "Polygene", "QTL");
  if (ebv) std::fprintf(fp, " %-9s", "Final_EBV");
  std::fputc('\n', fp);

  // The draws are made for every generation, whichever generations are written.
  std::vector<unsigned char> sireHidden, damHidden;
  if (p.MissingParents) {
    std::vector<int> sizes(p.NoGen + 1);
    for (int g = 0; g <= p.NoGen; ++g) sizes[g] = p.Stat[g].NMale + p.Stat[g].NFemale;
    DrawHiddenParents(sizes, p.SireMissRateGen, p.DamMissRateGen, MyRnd, sireHidden, damHidden);
  }
  auto hidden = [](const std::vector<unsigned char>& flags, int i) {
    return i < static_cast<int>(flags.size()) && flags[i];
  };

  for (int i = 0; i < p.NoAnim; ++i) {
    const SRec<T>& a = p.Anim[i];
    if (a.Gen < 0 || a.Gen > p.NoGen || !p.OutDataGen || !p.OutDataGen[a.Gen]) continue;
    const int sire = a.Sire ? a.Sire->ID : 0;
    const int dam = a.Dam ? a.Dam->ID : 0;
    std::fprintf(fp, "%-7d %-7d %-7d", a.ID, sire, dam);
    if (p.MissingParents)
      std::fprintf(fp, " %-7d %-7d", hidden(sireHidden, i) ? 0 : sire,
                   hidden(damHidden, i) ? 0 : dam);
    std::fprintf(fp, " %-3s", a.Sex == 1 ? "M" : "F");
    std::fprintf(fp, " %-4d %-5d %-5d", a.Gen, a.NMPrg, a.NFPrg);
    std::fprintf(fp, " %f %f", a.F, a.Homo);
    if (a.HasRec)
      std::fprintf(fp, " %+f", a.Phen);
    else
      std::fputs("       ---", fp);
    std::fprintf(fp, " %+f %+f %+f", a.Res, a.Polygene, a.QTL);
    if (ebv) std::fprintf(fp, " %+f", a.EBV);
    std::fputc('\n', fp);
  }
  std::fflush(fp);
}

SIM_INSTANTIATE(void, SaveData, ())
