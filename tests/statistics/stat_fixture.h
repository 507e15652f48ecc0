#pragma once
// A simulator with one recent population of hand-set animal records and statistics rows, for
// the statistics routines that read nothing but records, rows and a few settings.
#include <memory>
#include <string>
#include <vector>

#include "sim/sim_class.h"

namespace orvak_test {

// One animal as the tests describe it.
struct AnimalSpec {
  int Gen;
  unsigned char Sex;
  bool HasRec;
  double F, Homo, Phen, Res, Polygene, QTL;
};

template <class T>
class StatFixture {
 public:
  // Animals in record order; generation sizes follow from their Gen fields (0 .. ng).
  StatFixture(const std::vector<AnimalSpec>& animals, int ng)
      : sim(new SimClass<T>()), pop(new CPopulation<T>()) {
    SimClass<T>& s = *sim;
    s.MaleRec = true;
    s.NRep = 1;
    s.UnknownParent.F = -1.0;
    s.Pop = pop.get();
    s.NoPop = 1;
    s.CurPop = pop.get();
    name = "p1";
    pop->Name = &name[0];
    pop->NoGen = ng;
    pop->EBVMethod = EBVNone;
    pop->NoLitterClasses = 1;
    pop->OutGenoMale = pop->OutGenoFemale = true;
    gens.assign(ng + 1, SGenRec());
    pop->Gen = gens.data();
    stat.assign(ng + 2, SGenStat());
    pop->Stat = stat.data();
    sums.assign((ng + 1) * 209, SSumSS{0.0, 0.0});
    pop->RepSums = sums.data();
    anim.assign(animals.size(), SRec<T>());
    pop->Anim = anim.data();
    pop->NoAnim = static_cast<int>(animals.size());
    for (size_t i = 0; i < animals.size(); ++i) {
      const AnimalSpec& a = animals[i];
      SRec<T>& r = anim[i];
      r.ID = static_cast<int>(i) + 1;
      r.Sire = r.Dam = &s.UnknownParent;
      r.Gen = a.Gen;
      r.Sex = a.Sex;
      r.HasRec = a.HasRec;
      r.F = a.F;
      r.Homo = a.Homo;
      r.Phen = a.Phen;
      r.Res = a.Res;
      r.Polygene = a.Polygene;
      r.QTL = a.QTL;
      SGenRec& g = gens[a.Gen];
      if (g.Size == 0) g.First = static_cast<int>(i);
      g.Size += 1;
      g.Last = static_cast<int>(i);
      (a.Sex == 1 ? stat[a.Gen].NMale : stat[a.Gen].NFemale) += 1;
    }
  }

  std::unique_ptr<SimClass<T>> sim;
  std::unique_ptr<CPopulation<T>> pop;
  std::vector<SRec<T>> anim;
  std::vector<SGenRec> gens;
  std::vector<SGenStat> stat;
  std::vector<SSumSS> sums;
  std::string name;
};

}  // namespace orvak_test
