// Parent replacement that the control file alone makes impossible: the sexes of the progeny are
// fixed by the design (pmp with /fix or /fix_litter, or a pmp of 0 or 1), and a generation cannot
// have the young animals of a sex that the next generation's parents need. Refused before the
// output folder is prepared; the run keeps its own stop for shortfalls that the draws decide.
#include <algorithm>

#include "foundation/messages.h"
#include "foundation/round_growth.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

namespace {

// The most progeny of one sex that a generation of `dams` dams can have: every dam with the
// largest litter listed, and the sexes as the design assigns them (as AssignSex does).
template <class T>
long long MostBorn(const CPopulation<T>& p, int dams, bool male) {
  if (p.SexMode == SexFixLitter) {
    long long most = 0;
    for (int c = 0; c < p.NoLitterClasses; ++c) {
      const int size = p.LitterSize[c];
      const long long males = RoundGrowth(size * p.Pmp);
      most = std::max(most, male ? males : size - males);
    }
    return dams * most;
  }
  int largest = 0;
  for (int c = 0; c < p.NoLitterClasses; ++c) largest = std::max(largest, p.LitterSize[c]);
  const long long n = static_cast<long long>(dams) * largest;
  if (p.SexMode == SexFix) {
    // Both counts grow with the generation's size.
    const long long males = RoundGrowth(n * p.Pmp);
    return male ? males : n - males;
  }
  // Drawn one by one: a male when pmp is above a uniform draw from [0, 1).
  if (male) return p.Pmp > 0 ? n : 0;
  return p.Pmp < 1 ? n : 0;
}

}  // namespace

template <class T>
void SimClass<T>::RefuseShortReplacements() {
  for (int k = 0; k < NoPop; ++k) {
    const CPopulation<T>& p = Pop[k];
    // Parents are replaced after every generation but the last; the kept ones are at most the
    // generation's own parents.
    for (int g = 1; g < p.NoGen; ++g) {
      const SGenRec& cur = p.Gen[g];
      const SGenRec& next = p.Gen[g + 1];
      const long long sires = MostBorn(p, cur.NoDams, true);
      if (sires < next.NoSires - cur.NoSires)
        Abort("Sire replacement - Pop \"%s\" G%d: at most %lld male progeny can be born, but at "
              "least %d are needed for the %d sires of the next generation.\n",
              p.Name, g, sires, next.NoSires - cur.NoSires, next.NoSires);
      const long long dams = MostBorn(p, cur.NoDams, false);
      if (dams < next.NoDams - cur.NoDams)
        Abort("Dam replacement - Pop \"%s\" G%d: at most %lld female progeny can be born, but at "
              "least %d are needed for the %d dams of the next generation.\n",
              p.Name, g, dams, next.NoDams - cur.NoDams, next.NoDams);
    }
  }
}

SIM_INSTANTIATE(void, RefuseShortReplacements, ())
