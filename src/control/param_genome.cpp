// Genome-level statements: segregating-locus selection, missing genotypes and genotyping
// errors, mutation, crossovers and the genome-wide position switches. They may stand before,
// between or after the chromosome blocks; a statement given again replaces the earlier value.
#include "control/action_codes.h"
#include "control/lex.h"
#include "control/param_util.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

template <class T>
bool SimClass<T>::RetrieveGenomeParam(CLex*, SCom* tok, const char* text) {
  using param::IntOf;
  using param::NumOf;
  switch (tok->Action) {
    case ActSelectSegLoci: SelectSegLoci = true; break;
    case ActSegMaft: MafThrMrk = MafThrQTL = NumOf(text); break;
    case ActPanelMaftM: MafThrMrk = NumOf(text); break;
    case ActPanelMaftQ: MafThrQTL = NumOf(text); break;
    case ActPanelBias1: AscertBias1 = NumOf(text); break;
    case ActPanelBias2: AscertBias2 = NumOf(text); break;
    case ActSegNmrk: NMrkSel = IntOf(text); break;
    case ActSegNqtl: NQTLSel = IntOf(text); break;
    case ActRmmg: MissRateMrk = NumOf(text); break;
    case ActRmmgShape: MissShapeMrk = NumOf(text); break;
    case ActRmqg: MissRateQTL = NumOf(text); break;
    case ActRmqgShape: MissShapeQTL = NumOf(text); break;
    case ActRmge: ErrRateMrk = NumOf(text); break;
    case ActRmgeShape: ErrShapeMrk = NumOf(text); break;
    case ActRqge: ErrRateQTL = NumOf(text); break;
    case ActRqgeShape: ErrShapeQTL = NumOf(text); break;
    case ActMmutr: Mut.MrkMutRate = NumOf(text); break;
    case ActMmutrRecurrent: Mut.MrkRecurrent = true; break;
    case ActQmutr: Mut.QTLMutRate = NumOf(text); break;
    case ActQmutrRecurrent: Mut.QTLRecurrent = true; break;
    case ActMeanCrossover: MeanCrossover = NumOf(text); break;
    case ActInterference: Interference = NumOf(text); break;
    case ActInterferenceC: CompleteInterference = true; break;
    case ActRMposG: RMposG = true; break;
    case ActR1MposG: R1MposG = true; break;
    case ActRQposG: RQposG = true; break;
    case ActR1QposG: R1QposG = true; break;
    default: return false;
  }
  return true;
}

SIM_INSTANTIATE(bool, RetrieveGenomeParam, (CLex*, SCom*, const char*))
