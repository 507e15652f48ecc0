// sr and dr: replacement rate and growth of the sire or dam count, generation by generation.
#include <vector>

#include "control/action_codes.h"
#include "control/lex.h"
#include "control/param_util.h"
#include "foundation/messages.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

// The statement fills per-generation tables first and writes the generation records only once
// its closing semicolon has been reached, so a fatal report leaves the records untouched.
template <class T>
void SimClass<T>::RetrieveParentReplacement(CLex* lex, SCom*& cur, bool dams) {
  CPopulation<T>& p = *CurPop;
  const int ng = p.NoGen;
  std::vector<double> rate(ng + 1, 1.0), growth(ng + 1, 0.0);
  std::vector<int> base(ng + 1, 0);
  if (ng >= 1) base[1] = 1;

  double curRate = 1.0, curGrowth = 0.0;
  int prev = 0;  // the generation listed last; 0 before the first (its rate 1, growth 0)
  bool done = false;
  for (; cur; cur = cur->Next) {
    switch (cur->Action) {
      case ActRrRate:
        curRate = param::NumOf(cur->Text);
        for (int k = 1; k < ng; ++k) rate[k] = curRate;
        break;
      case ActRrChange:
        curGrowth = param::NumOf(cur->Text);
        for (int k = 1; k < ng; ++k) growth[k] = curGrowth;
        break;
      case ActRrRateG:
        curRate = param::NumOf(cur->Text);
        break;
      case ActRrChangeG:
        curGrowth = param::NumOf(cur->Text);
        break;
      case ActRrGen: {
        const int g = param::IntOf(cur->Text);
        if (g < 1 || g >= ng) lex->PrintError(cur, true, true, 39, "\n");
        if (prev > 0 && g <= prev) lex->PrintError(cur, true, true, 40, "\n");
        // The generations between two listed ones keep the earlier entry's values.
        for (int k = prev + 1; k < g; ++k) {
          rate[k] = rate[prev];
          growth[k] = growth[prev];
        }
        rate[g] = curRate;
        growth[g] = curGrowth;
        base[g] = g;
        prev = g;
        break;
      }
      case ActRrE:
        (dams ? p.DamBaseEach : p.SireBaseEach) = true;
        break;
      case ActRrEndG:
        for (int k = prev + 1; k < ng; ++k) {
          rate[k] = rate[prev];
          growth[k] = growth[prev];
        }
        done = true;
        break;
      case ActRrEnd:
        done = true;
        break;
      default:
        break;
    }
    if (done) break;
  }
  if (!done) Abort("Cannot retrieve parameters.\n");

  const bool each = dams ? p.DamBaseEach : p.SireBaseEach;
  int latest = 0;
  for (int k = 0; k < ng; ++k) {
    if (base[k] >= 1) latest = base[k];
    SGenRec& gr = p.Gen[k];
    (dams ? gr.DamRepl : gr.SireRepl) = rate[k];
    (dams ? gr.DamGrowth : gr.SireGrowth) = growth[k];
    (dams ? gr.DamBase : gr.SireBase) = each ? k : latest;
  }
}

SIM_INSTANTIATE(void, RetrieveParentReplacement, (CLex*, SCom*&, bool))
