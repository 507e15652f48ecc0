// The LD-decay file of a population: pair counts and the mean (SD) of D', r2 and X2' per
// distance bin, one column per analysed generation.
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/layout.h"
#include "output/ld_rules.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

namespace {

const char* const kLDBinLabel[kLDBins] = {
    "[0,.05)  ", "[.05,.1) ", "[.1,.2)  ", "[.2,.3)  ", "[.3,.4)  ", "[.4,.5)  ", "[.5,.6)  ",
    "[.6,.7)  ", "[.7,.8)  ", "[.8,.9)  ", "[.9,1)   ", "[1,2)    ", "[2,3)    ", "[3,4)    ",
    "[4,5)    ", "[5,6)    ", "[6,8)    ", "[8,10)   ", "[10,15)  ", "[15,20)  ", "[20,25)  ",
    "[25,30)  ", "[30,40)  ", "[40,50)  ", "[50,60)  ", "[60,80)  ", "[80,100] "};

}  // namespace

template <class T>
bool SimClass<T>::PrintLDBin(int bin, FILE* f) {
  if (bin > 0 && !(CurPop->LDMaxDist > kLDBinLower[bin])) return false;
  std::fputs(kLDBinLabel[bin], f);
  return true;
}

template <class T>
void SimClass<T>::SaveLD() {
  const CPopulation<T>& p = *CurPop;
  FILE* f = FpLDDecay;
  std::vector<int> gens;
  for (int g = 0; g <= p.NoGen; ++g) {
    if (p.LDSkippedGen[g])
      std::fprintf(f,
                   "LD calculation is skipped for generation %3d. Number of alleles is too large "
                   "(>%d).\n",
                   g, kLDMaxAllele);
    if (p.OutLDGen[g]) gens.push_back(g);
  }
  if (gens.empty()) return;

  PrintALineFormat1(40, '-', f, "LD decay");
  auto header = [&](const char* title) {
    std::fprintf(f, "%s%s\n", title, std::string(20, '-').c_str());
    std::fputs("Bin\\Gen. ", f);
    for (int g : gens) std::fprintf(f, "%14d ", g);
    std::fputs("\n", f);
  };

  header("\nNo. marker pairs\n");
  for (int b = 0; b < kLDBins; ++b) {
    if (!PrintLDBin(b, f)) continue;
    for (int g : gens) std::fprintf(f, "%14d ", p.Stat[g].LDBins[b].NPairs);
    std::fputs("\n", f);
  }

  struct Measure {
    const char* Title;
    double SLDBin::*Mean;
    double SLDBin::*SD;
  };
  const Measure measures[3] = {{"\nMean D'(SD)\n", &SLDBin::MeanDPrime, &SLDBin::SDDPrime},
                               {"\nMean R2(SD)\n", &SLDBin::MeanR2, &SLDBin::SDR2},
                               {"\nMean X2'(SD)\n", &SLDBin::MeanX2Prime, &SLDBin::SDX2Prime}};
  for (const Measure& m : measures) {
    header(m.Title);
    for (int b = 0; b < kLDBins; ++b) {
      if (!PrintLDBin(b, f)) continue;
      for (int g : gens) {
        const SLDBin& bin = p.Stat[g].LDBins[b];
        std::fprintf(f, "%6.4f(%6.4f) ", bin.*m.Mean, bin.*m.SD);
      }
      std::fputs("\n", f);
    }
  }
  std::fflush(f);
}

SIM_INSTANTIATE(bool, PrintLDBin, (int, FILE*))
SIM_INSTANTIATE(void, SaveLD, ())
