// The output block of a population: ld, data, genotype, crossover, allele_freq and stat, with
// their chromosome and generation lists.
#include <cstring>

#include "control/action_codes.h"
#include "control/lex.h"
#include "control/param_util.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

namespace {

// Generation flags of the output statement with action code `stmt`.
template <class T>
unsigned char* GenFlagsOf(CPopulation<T>& p, int stmt) {
  switch (stmt) {
    case ActLd:
      return p.OutLDGen;
    case ActData:
      return p.OutDataGen;
    case ActGenotype:
      return p.OutGenoGen;
    case ActCrossover:
      return p.OutCrossoverGen;
    case ActAlleleFreq:
      return p.OutFreqGen;
    default:
      return nullptr;
  }
}

// A chr or gen list ends the option: ";" or "/" must follow it.
void CheckListEnd(CLex* lex, SCom* last) {
  const SCom* next = last->Next;
  if (!next || (std::strcmp(next->Text, ";") != 0 && std::strcmp(next->Text, "/") != 0))
    lex->PrintError(last->Next ? last->Next : last, true, true, 1, "\n");
}

// A generation of an output option must lie within 0 .. ng.
template <class T>
int GenOf(CLex* lex, SCom* tok, const CPopulation<T>& p) {
  const int g = param::IntOf(tok->Text);
  if (g < 0 || g > p.NoGen) lex->PrintError(tok, true, true, 34, "\n");
  return g;
}

}  // namespace

template <class T>
bool SimClass<T>::PopOutputParam(CLex* lex, SCom*& tok, const char* text) {
  CPopulation<T>& p = *CurPop;
  const int gens = p.NoGen + 1;
  switch (tok->Action) {
    case ActLd:
      p.OutLD = true;
      std::memset(p.OutLDGen, 1, gens);
      std::memset(p.OutLDChr, 1, NoChr);
      break;
    case ActData:
      p.OutData = true;
      std::memset(p.OutDataGen, 1, gens);
      break;
    case ActGenotype:
      p.OutGeno = p.OutGenoMale = p.OutGenoFemale = true;
      std::memset(p.OutGenoGen, 1, gens);
      break;
    case ActCrossover:
      p.OutCrossover = true;
      std::memset(p.OutCrossoverGen, 1, gens);
      break;
    case ActAlleleFreq:
      p.OutFreq = true;
      std::memset(p.OutFreqGen, 1, gens);
      break;
    case ActStat:
      p.OutStat = true;
      break;
    case ActLdMaft:
      p.LDMaft = param::NumOf(text);
      return true;
    case ActLdNmrk:
      // The grammar admits any number in range ("1e3" among them): its whole part counts.
      p.LDNoMrk = static_cast<int>(param::NumOf(text));
      return true;
    case ActLdMaxDistance:
      p.LDMaxDist = param::NumOf(text);
      return true;
    case ActLdChr:
      std::memset(p.OutLDChr, 0, NoChr);
      for (;; tok = tok->Next) {
        const int c = param::IntOf(tok->Text);
        if (c < 1 || c > NoChr) lex->PrintError(tok, true, true, 66, "\n");
        p.OutLDChr[c - 1] = 1;
        if (!tok->Next || tok->Next->Action != ActLdChr) break;
      }
      CheckListEnd(lex, tok);
      return true;
    case ActGenList: {
      unsigned char* flags = GenFlagsOf(p, OutWalkStmt);
      std::memset(flags, 0, gens);
      for (;; tok = tok->Next) {
        flags[GenOf(lex, tok, p)] = 1;
        if (!tok->Next || tok->Next->Action != ActGenList) break;
      }
      CheckListEnd(lex, tok);
      return true;
    }
    case ActSireMissRate:
      p.SireMissRate = param::NumOf(text);
      for (int g = 0; g < gens; ++g) p.SireMissRateGen[g] = p.SireMissRate;
      p.MissingParents = true;
      return true;
    case ActDamMissRate:
      p.DamMissRate = param::NumOf(text);
      for (int g = 0; g < gens; ++g) p.DamMissRateGen[g] = p.DamMissRate;
      p.MissingParents = true;
      return true;
    case ActSireMissRateG:
    case ActDamMissRateG:
      MissWalkRate = param::NumOf(text);
      p.MissingParents = true;
      return true;
    case ActSireMissGen:
      p.SireMissRateGen[GenOf(lex, tok, p)] = MissWalkRate;
      return true;
    case ActDamMissGen:
      p.DamMissRateGen[GenOf(lex, tok, p)] = MissWalkRate;
      return true;
    case ActGenoSnpCode:
      p.GenoFormat |= GenoSnpCode;
      return true;
    case ActGenoBinary:
      p.GenoFormat |= GenoBinary;
      return true;
    case ActGenoSeq:
      p.GenoFormat |= GenoSeq;
      AnySeq = true;
      return true;
    case ActGenoSex:
      if (std::strcmp(text, "male") == 0)
        p.OutGenoFemale = false;
      else
        p.OutGenoMale = false;
      return true;
    case ActMafBin:
      p.MafBins = param::IntOf(text);
      return true;
    default:
      return false;
  }
  OutWalkStmt = tok->Action;  // the statement that a later gen list narrows
  return true;
}

SIM_INSTANTIATE(bool, PopOutputParam, (CLex*, SCom*&, const char*))
