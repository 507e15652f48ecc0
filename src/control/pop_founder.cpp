// The founder block of a population: one group per `male`/`female` line.
#include <cstring>
#include <string>

#include "control/action_codes.h"
#include "control/lex.h"
#include "control/param_util.h"
#include "control/pop_name.h"
#include "foundation/messages.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

namespace {

// Stops the run for founders taken from a population that no block before this one defines,
// naming the populations that could be meant: a misspelt name reads differently from one
// defined too late.
template <class T>
[[noreturn]] void AbortNoSource(const std::string& name, const CPopulation<T>* first,
                                const CPopulation<T>& p) {
  if (name == p.Name)
    Abort("Population \"%s\" cannot found itself: founders come from pop = \"hp\" or from a "
          "population defined before it\n",
          p.Name);
  std::string before;
  int listed = 0;
  for (const CPopulation<T>* q = first; q != &p; ++q, ++listed) {
    if (listed == 10) {
      before += ", ...";
      break;
    }
    before += std::string(listed ? ", \"" : "\"") + q->Name + "\"";
  }
  if (before.empty())
    Abort("No population named \"%s\" is defined before population \"%s\", the first one: its "
          "founders can only come from pop = \"hp\"\n",
          name.c_str(), p.Name);
  Abort("No population named \"%s\" is defined before population \"%s\" (defined before it: "
        "%s)\n",
        name.c_str(), p.Name, before.c_str());
}

}  // namespace

template <class T>
bool SimClass<T>::PopFounderParam(CLex* lex, SCom* tok, const char* text) {
  CPopulation<T>& p = *CurPop;
  SFounderGroup<T>* grp = FounderWalkIdx >= 0 ? &p.Founder[FounderWalkIdx] : nullptr;
  switch (tok->Action) {
    case ActFounderSex:
      ++FounderWalkIdx;
      if (FounderWalkIdx >= kMaxFounderGroups)
        lex->PrintError(tok, true, true, 58, " %d\n", kMaxFounderGroups);
      p.Founder[FounderWalkIdx].IsMale = std::strcmp(text, "male") == 0;
      return true;
    case ActFounderN:
      grp->N = param::IntOf(text);
      return true;
    case ActFounderPop: {
      const std::string name = CheckPopName(tok, lex);
      if (name == "hp") lex->PrintError(tok, true, true, 55, "\n");
      grp->Src = nullptr;
      for (CPopulation<T>* q = Pop; q != CurPop; ++q)
        if (name == q->Name) {
          grp->Src = q;
          break;
        }
      if (!grp->Src) {
        lex->PrintError(tok, true, false, 30, "\n");
        AbortNoSource(name, Pop, p);
      }
      return true;
    }
    case ActFounderHp:
      grp->Src = nullptr;
      return true;
    case ActFounderGen:
      grp->Gen = param::IntOf(text);
      if (grp->Src && grp->Gen > grp->Src->NoGen) lex->PrintError(tok, true, true, 32, "\n");
      return true;
    case ActFounderSelect:
      if (std::strcmp(text, "phen") == 0) {
        grp->Design = DesignPhen;
      } else if (std::strcmp(text, "tbv") == 0) {
        grp->Design = DesignTBV;
      } else if (std::strcmp(text, "ebv") == 0) {
        grp->Design = DesignEBV;
        if (!grp->Src)
          lex->PrintError(tok, true, true, 54, "\n");
        else if (grp->Src->EBVMethod == EBVNone)
          lex->PrintError(tok, true, true, 45, "\n");
      } else {
        grp->Design = DesignRnd;
      }
      return true;
    case ActFounderDir:
      grp->High = std::strcmp(text, "h") == 0;
      return true;
    case ActNotFounderYet:
      grp->NotFounderYet = true;
      return true;
    case ActEndFounder:
      p.NoFounderGroups = static_cast<short>(FounderWalkIdx + 1);
      p.NoFounderMales = p.NoFounderFemales = 0;
      for (int k = 0; k < p.NoFounderGroups; ++k)
        (p.Founder[k].IsMale ? p.NoFounderMales : p.NoFounderFemales) += p.Founder[k].N;
      return true;
    default:
      return false;
  }
}

SIM_INSTANTIATE(bool, PopFounderParam, (CLex*, SCom*, const char*))
