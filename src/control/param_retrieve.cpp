// Parameter translation: the defaults, the chromosome count and the walk over the matched
// tokens by action code.
#include <string>

#include "control/action_codes.h"
#include "control/lex.h"
#include "control/param_util.h"
#include "foundation/messages.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

template <class T>
void SimClass<T>::StoreParamDefaults() {
  // global section
  Title = nullptr;
  TitleGiven = false;
  NThread = 0;
  NRep = 0;  // required statement: a file without it is refused after the walk
  H2 = QTLH2 = PhVar = -1;
  VarPoly = VarQTL = VarRes = 0;
  MaleRec = true;
  JointPop = false;
  EBVLock = true;
  SkipInbreeding = false;
  SystemGiven = false;
  SystemNRep = false;

  // output section
  for (char& c : OutputFolder) c = '\0';
  AttachRep = false;
  LinkageMap = false;
  AlleleEffect = false;
  HPStat = false;
  MonitorHPHomo = false;
  MonitorFreq = 50;
  AlleleLabel = false;

  // genome section
  GenomeLen = 0;
  MissRateMrk = MissRateQTL = ErrRateMrk = ErrRateQTL = 0;
  MissShapeMrk = MissShapeQTL = ErrShapeMrk = ErrShapeQTL = -1;
  MeanCrossover = 1.0;
  Interference = 0;
  CompleteInterference = false;
  RMposG = RQposG = R1MposG = R1QposG = false;
  Mut.MrkMutRate = Mut.QTLMutRate = 0;
  Mut.MrkRecurrent = Mut.QTLRecurrent = false;
  SelectSegLoci = false;
  MafThrMrk = MafThrQTL = AscertBias2 = -1;
  NMrkSel = NQTLSel = -1;
  NoMrk = NoQTL = NoLoci = 0;
  NoChr = 0;
  Chrom = nullptr;

  // historical population
  HistPop.NoPoints = 0;
  HistPop.NMaleFirst = HistPop.NMaleLast = -1;

  // recent populations
  NoPop = 0;
  AnySeq = false;
  Pop = nullptr;
  CurPop = nullptr;
}

template <class T>
int SimClass<T>::CountChromosomes(const CLex* lex) const {
  long long n = 0;
  for (const SCom* t = lex->Head; t && t->Action != ActEndGenome; t = t->Next) {
    if (t->Action == ActBeginChr)
      n += 1;
    else if (t->Action == ActChrCount)
      n += param::IntOf(t->Text) - 1;
    if (n > 500) break;  // refused below; stops the sum from growing without bound
  }
  return static_cast<int>(n);
}

template <class T>
void SimClass<T>::RetrieveParam(CLex* lex) {
  StoreParamDefaults();
  ErrMsg = lex->ErrMsg;  // the position checks name their errors from the same catalogue

  NoChr = CountChromosomes(lex);
  if (NoChr > 500) Abort("Maximum number of chromosomes cannot be more than %d.\n", 500);

  std::string text;
  for (SCom* cur = lex->Head; cur; cur = cur->Next) {
    text = cur->Text;
    if (text.empty() || text[0] != '"')
      for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');

    switch (cur->Action) {
      case ActBeginHp:
        RetrieveHistPop(lex, cur);
        continue;
      case ActBeginChr:
        RetrieveChr(lex, cur);
        continue;
      case ActSrEq:
      case ActDrEq:
        RetrieveParentReplacement(lex, cur, cur->Action == ActDrEq);
        continue;
      default:
        break;
    }
    if (cur->Action < 0) continue;  // keywords and punctuation without a handler
    if (RetrieveGlobalParam(lex, cur, text.c_str())) continue;
    if (RetrieveGenomeParam(lex, cur, text.c_str())) continue;
    if (RetrieveOutputParam(lex, cur, text.c_str())) continue;
    RetrievePopParam(lex, cur, text.c_str());
  }

  // A file that ends after a complete statement but before a required section reaches here
  // without any token marked; its missing parts would leave the run without a genome, a
  // historical population or a replicate count.
  if (NRep == 0 || HistPop.NoPoints == 0 || NoPop == 0 || NoChr == 0 || Chrom == nullptr)
    Abort("Cannot retrieve parameters.\n");

  if (lex->NoErr > 0) Abort("Error(s) detected in the control file!\n");
  lex->FreeTokens();
  lex->FreeGrammar();
}

SIM_INSTANTIATE(void, StoreParamDefaults, ())
SIM_INSTANTIATE(int, CountChromosomes, (const CLex*) const)
SIM_INSTANTIATE(void, RetrieveParam, (CLex*))
