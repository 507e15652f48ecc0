// Culling and replacement after a generation: the last-placed parents leave the sire and dam
// lists, the first-placed candidates of the generation take their places.
#include <cmath>

#include "foundation/globals.h"
#include "foundation/messages.h"
#include "foundation/print_warn.h"
#include "foundation/round_growth.h"
#include "genome/share_count.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

namespace {

// The messages of one parent sex.
struct SReplTexts {
  const char* Short;     // no candidates enough even without culling (stops the run)
  const char* Adjusted;  // fewer parents culled than asked
  const char* Extra;     // the list shrinks by more than is replaced
};

const SReplTexts kSireTexts = {
    "Sire replacement - Pop \"%s\" G%d: At least %d more male progeny were needed.\n",
    "%s - Sire replacement - Pop \"%s\" G%d: %d more male progeny were needed.\nSire culling "
    "rate is adjusted to %g.\n",
    "%s - Sire replacement - Pop \"%s\" G%d: %d more sires were culled.\n"};
const SReplTexts kDamTexts = {
    "Dam replacement - Pop \"%s\" G%d: At least %d more female progeny were needed.\n",
    "%s - Dam replacement - Pop \"%s\" G%d: %d more female progeny were needed.\nDam culling "
    "rate is adjusted to %g.\n",
    "%s - Dam replacement - Pop \"%s\" G%d: %d more dams were culled.\n"};

struct SReplPlan {
  int New;   // parents to take from the candidates
  int Kept;  // parents kept at the head of the list
};

// Numbers for one sex: `now` parents of this generation, `next` of the following one, `want`
// new ones asked for by rate and growth, `born` candidates of that sex. Shortfalls lower the
// culling (or stop the run, through `stop`), a shrinking list culls more.
SReplPlan PlanReplacement(const SReplTexts& texts, const char* name, int g, int now, int next,
                          int want, int born, bool& stop) {
  SReplPlan plan{want, next - want};
  if (plan.New > born) {
    plan.Kept = next - born;
    if (plan.Kept > now) {
      stop = true;
      PW.Warn(texts.Short, name, g, plan.Kept - now);
    } else {
      PW.Warn(texts.Adjusted, WarnTag, name, g, plan.New - born,
              1.0 - static_cast<double>(plan.Kept) / now);
      ++NoWarn;
    }
    plan.New = born;
  }
  if (plan.New < 0) {
    PW.Warn(texts.Extra, WarnTag, name, g, -plan.New);
    ++NoWarn;
    plan.New = 0;
    plan.Kept = next;
  }
  return plan;
}

// Entries kept .. now-1 give up their genome share; returns how many did.
template <class T>
int CullTail(SRec<T>** list, int kept, int now) {
  for (int i = kept; i < now; ++i) ReleaseShare(list[i]);
  return kept < now ? now - kept : 0;
}

}  // namespace

template <class T>
void SimClass<T>::CullAndSelect(int g, int first, int last) {
  CPopulation<T>& p = *CurPop;
  const SGenRec& cur = p.Gen[g];
  const SGenRec& next = p.Gen[g + 1];
  SGenStat& stat = p.Stat[g];

  const int wantSires = RoundGrowth(cur.NoSires * cur.SireRepl) +
                        RoundGrowth(p.Gen[cur.SireBase].NoSires * cur.SireGrowth);
  const int wantDams = RoundGrowth(cur.NoDams * cur.DamRepl) +
                       RoundGrowth(p.Gen[cur.DamBase].NoDams * cur.DamGrowth);
  bool stop = false;
  SReplPlan sires = PlanReplacement(kSireTexts, p.Name, g, cur.NoSires, next.NoSires, wantSires,
                                    stat.NMale, stop);
  stat.NSelectedMales = sires.New;
  SReplPlan dams = PlanReplacement(kDamTexts, p.Name, g, cur.NoDams, next.NoDams, wantDams,
                                   stat.NFemale, stop);
  stat.NSelectedFemales = dams.New;
  if (stop) {
    PW.DumpWarn(rptfp);
    Abort("Error(s) detected!\n");
  }

  stat.NCulledSires = CullTail(p.Sires, sires.Kept, cur.NoSires);
  stat.NCulledDams = CullTail(p.Dams, dams.Kept, cur.NoDams);

  for (int i = first; i <= last && sires.New + dams.New > 0; ++i) {
    SRec<T>* c = p.Cand[i];
    if (c->Sex == 1 && sires.New > 0) {
      p.Sires[sires.Kept++] = c;
      ReserveShare(c, 1);
      --sires.New;
    } else if (c->Sex == 0 && dams.New > 0) {
      p.Dams[dams.Kept++] = c;
      ReserveShare(c, 1);
      --dams.New;
    }
  }
}

SIM_INSTANTIATE(void, CullAndSelect, (int, int, int))
