// Population statements other than founders and output: ebv_est, ls, pmp, md, sd and cd.
#include <cstring>
#include <string>

#include "control/action_codes.h"
#include "control/lex.h"
#include "control/param_util.h"
#include "foundation/globals.h"
#include "foundation/messages.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

namespace {

ESCDesign DesignOf(const char* text) {
  if (std::strcmp(text, "phen") == 0) return DesignPhen;
  if (std::strcmp(text, "tbv") == 0) return DesignTBV;
  if (std::strcmp(text, "ebv") == 0) return DesignEBV;
  if (std::strcmp(text, "age") == 0) return DesignAge;
  return DesignRnd;
}

}  // namespace

template <class T>
bool SimClass<T>::PopEbvParam(CLex* lex, SCom* tok, const char* text) {
  CPopulation<T>& p = *CurPop;
  switch (tok->Action) {
    case ActEbvApprox:
      p.EBVMethod = EBVApprox;
      return true;
    case ActEbvMnpMale:
      p.MnpMale = param::IntOf(text);
      return true;
    case ActEbvMnpFemale:
      p.MnpFemale = param::IntOf(text);
      return true;
    case ActEbvBlup:
      p.EBVMethod = EBVBlup;
      return true;
    case ActEbvPa:
      p.BlupPa = true;
      return true;
    case ActEbvExternal:
      p.EBVMethod = EBVExternal;
      return true;
    case ActEbvExternalCmd: {
      std::string cmd = param::Unquote(tok->Text);
      if (cmd.size() > sizeof p.ExternalBvCommand - 1) lex->PrintError(tok, true, true, 37, "\n");
      const char* const space = " \t\r\n";
      const std::size_t b = cmd.find_first_not_of(space);
      cmd = b == std::string::npos ? std::string()
                                   : cmd.substr(b, cmd.find_last_not_of(space) - b + 1);
      if (cmd.empty()) lex->PrintError(tok, true, true, 65, "\n");
      param::SlashesForward(cmd);
      std::strcpy(p.ExternalBvCommand, cmd.c_str());
      return true;
    }
    case ActEbvAccur:
      p.EBVMethod = EBVAccur;
      p.Accur = param::NumOf(text);
      return true;
    case ActEbvAccurMale:
      p.EBVMethod = EBVAccur;
      p.AccurMale = param::NumOf(text);
      return true;
    case ActEbvAccurFemale:
      p.AccurFemale = param::NumOf(text);
      return true;
    case ActEbvTrueAv:
      if (p.EBVMethod == EBVApprox) lex->PrintError(tok, true, true, 50, "\n");
      p.TrueAv = true;
      return true;
    default:
      return false;
  }
}

template <class T>
bool SimClass<T>::PopLitterParam(CLex* lex, SCom* tok, const char* text) {
  CPopulation<T>& p = *CurPop;
  switch (tok->Action) {
    case ActLs: {
      int n = 0;
      for (const SCom* t = tok; t && t->Action != ActLsEnd; t = t->Next)
        if (t->Action == ActLs || t->Action == ActLsSize) ++n;
      p.NoLitterClasses = n;
      p.LitterSize = new int[n]();
      p.LitterProb = new double[n]();
      LitterWalkClass = 0;
      p.LitterSize[0] = param::IntOf(text);
      return true;
    }
    case ActLsSize:
      p.LitterSize[++LitterWalkClass] = param::IntOf(text);
      return true;
    case ActLsProb:
      p.LitterProb[LitterWalkClass] = param::NumOf(text);
      return true;
    case ActLsEnd: {
      if (p.NoLitterClasses == 1) {
        p.LitterProb[0] = 1.0;
        return true;
      }
      double sum = 0;
      for (int k = 1; k < p.NoLitterClasses; ++k) sum += p.LitterProb[k];
      if (sum > 1.0) lex->PrintError(tok, true, true, 41, "\n");
      p.LitterProb[0] = 1.0 - sum;
      for (int k = 0; k < p.NoLitterClasses; ++k) {
        if (p.LitterProb[k] < 1e-6) {
          Warn("%s - The probability of litter size %d is too small or zero.\n", WarnTag,
               p.LitterSize[k]);
          ++NoWarn;
        }
      }
      return true;
    }
    default:
      return false;
  }
}

template <class T>
bool SimClass<T>::PopDesignParam(SCom* tok, const char* text) {
  CPopulation<T>& p = *CurPop;
  switch (tok->Action) {
    case ActPmp:
      p.Pmp = param::NumOf(text);
      return true;
    case ActPmpFix:
      p.SexMode = std::strcmp(text, "fix") == 0 ? SexFix : SexFixLitter;
      return true;
    case ActMd: {
      static const char* const kWords[] = {"rnd", "rnd_ug", "minf", "maxf", "p_assort",
                                           "n_assort"};
      for (int k = 0; k < 6; ++k)
        if (std::strcmp(text, kWords[k]) == 0) p.MatingDesign = static_cast<EMatingDesign>(k);
      return true;
    }
    case ActMdCped:
      p.Cped = true;
      return true;
    case ActMdAssortBy:
      p.AssortBasis = DesignOf(text);
      return true;
    case ActSd:
      p.SelDesign = DesignOf(text);
      return true;
    case ActSdDir:
      p.SelHigh = std::strcmp(text, "h") == 0;
      return true;
    case ActCd:
      p.CullDesign = DesignOf(text);
      return true;
    case ActCdDir:
      p.CullHigh = std::strcmp(text, "h") == 0;
      return true;
    default:
      return false;
  }
}

SIM_INSTANTIATE(bool, PopEbvParam, (CLex*, SCom*, const char*))
SIM_INSTANTIATE(bool, PopLitterParam, (CLex*, SCom*, const char*))
SIM_INSTANTIATE(bool, PopDesignParam, (SCom*, const char*))
