// Recent-population blocks in the parameter walk: the dispatch by action code, begin_pop with
// its look-ahead to ng, and the population name.
#include <cstring>
#include <string>

#include "control/action_codes.h"
#include "control/lex.h"
#include "control/param_util.h"
#include "control/pop_name.h"
#include "foundation/globals.h"
#include "foundation/messages.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

template <class T>
bool SimClass<T>::RetrievePopParam(CLex* lex, SCom*& tok, const char* text) {
  switch (tok->Action) {
    case ActBeginPop:
      PopBegin(lex, tok);
      return true;
    case ActPopName:
      PopNameAndDefaults(lex, tok);
      return true;
    case ActEndPop:
      PopEnd();
      return true;
    default:
      break;
  }
  return PopEbvParam(lex, tok, text) || PopFounderParam(lex, tok, text) ||
         PopLitterParam(lex, tok, text) || PopDesignParam(tok, text) ||
         PopOutputParam(lex, tok, text);
}

template <class T>
void SimClass<T>::PopBegin(CLex*, SCom* tok) {
  FounderWalkIdx = -1;
  if (NoPop != 0) return;
  int n = 0;
  for (const SCom* t = tok; t; t = t->Next)
    if (t->Action == ActBeginPop) ++n;
  if (n > _MaxNoPop)
    Abort("Number of recent populations cannot be larger than %d\n", _MaxNoPop);
  NoPop = n;
  // Value-initialised: every run-time member starts cleared (no animals, no lists).
  Pop = new CPopulation<T>[n]();
  PopWalkNext = 0;
}

template <class T>
void SimClass<T>::AddPopName(SCom* token, int index, CLex* lex) {
  if (index >= NoPop) Abort("Mismatched number of populations!\n");
  const std::string name = CheckPopName(token, lex);
  if (name == "hp") lex->PrintError(token, true, true, 47, "\n");
  // The name begins the names of the population's files: "." and ".." would make them hidden
  // files ("._data_001.txt"), refused as they are for the output folder.
  if (name == "." || name == "..") lex->PrintError(token, true, true, 25, "\n");
  CPopulation<T>& pop = Pop[index];
  pop.Name = new char[name.size() + 1];
  std::strcpy(pop.Name, name.c_str());
  for (int k = 0; k < index; ++k)
    if (std::strcmp(Pop[k].Name, pop.Name) == 0) lex->PrintError(token, true, true, 31, "\n");
}

template <class T>
void SimClass<T>::PopNameAndDefaults(CLex* lex, SCom* tok) {
  AddPopName(tok, PopWalkNext, lex);
  CurPop = &Pop[PopWalkNext];
  ++PopWalkNext;
  CPopulation<T>& p = *CurPop;
  p.NoLitterClasses = 0;
  p.BlupPa = false;
  p.Accur = p.AccurMale = p.AccurFemale = -1;
  p.MnpMale = p.MnpFemale = 0;
  p.TrueAv = false;
  p.SelDesign = DesignRnd;
  p.SelHigh = true;
  p.CullDesign = DesignAge;
  p.CullHigh = false;
  p.MatingDesign = MatingRnd;
  p.Cped = false;
  p.AssortBasis = DesignPhen;
  p.SireBaseEach = p.DamBaseEach = false;
  p.Pmp = 0.5;
  p.SexMode = SexRandom;
  p.NoFounderGroups = 0;
  p.NoFoundersChosen = 0;
  p.EBVMethod = EBVNone;
  p.VarA = VarPoly + VarQTL;
  for (SFounderGroup<T>& g : p.Founder) {
    g.Design = DesignRnd;
    g.High = true;
    g.NotFounderYet = false;
  }
  p.MissingParents = p.OutCrossover = p.OutData = p.OutFreq = p.OutGeno = p.OutLD = p.OutStat =
      false;
  p.GenoFormat = 0;
  p.LDNoMrk = 0;
  p.MafBins = 0;
  p.LDMaft = 0.05;
  p.LDMaxDist = 5.0;

  // ng may stand anywhere in the block, so it is read ahead of the other statements.
  const SCom* ng = tok;
  while (ng && ng->Action != ActNg) ng = ng->Next;
  if (!ng) Abort("Cannot retrieve parameters.\n");
  const int n = param::IntOf(ng->Text);
  if (n > _MaxNoGen)
    Abort("Number of generations in the recent populations cannot be larger than %d\n",
          _MaxNoGen);
  p.NoGen = n;
  p.Gen = new SGenRec[n + 1]();
  for (int g = 1; g <= n; ++g) p.Gen[g].SireRepl = p.Gen[g].DamRepl = 1.0;
  p.OutGenoGen = new unsigned char[n + 1]();
  p.OutLDGen = new unsigned char[n + 1]();
  p.LDSkippedGen = new unsigned char[n + 1]();
  p.OutDataGen = new unsigned char[n + 1]();
  p.OutCrossoverGen = new unsigned char[n + 1]();
  p.OutFreqGen = new unsigned char[n + 1]();
  p.OutLDChr = new unsigned char[NoChr > 0 ? NoChr : 1]();
  p.SireMissRateGen = new double[n + 1]();
  p.DamMissRateGen = new double[n + 1]();
}

SIM_INSTANTIATE(bool, RetrievePopParam, (CLex*, SCom*&, const char*))
SIM_INSTANTIATE(void, PopBegin, (CLex*, SCom*))
SIM_INSTANTIATE(void, AddPopName, (SCom*, int, CLex*))
SIM_INSTANTIATE(void, PopNameAndDefaults, (CLex*, SCom*))
