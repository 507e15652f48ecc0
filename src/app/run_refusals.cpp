// Stops of the first replicate that the control file alone decides, taken before the output
// folder is prepared so that a refused run leaves the previous results in place. The run itself
// keeps its own stops for what only the draws decide.
#include <algorithm>
#include <cstring>

#include "foundation/err_msg.h"
#include "foundation/layout.h"
#include "foundation/messages.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

namespace {

// What is known of the founders taken from one source generation of one sex: how many it has,
// and bounds on how many of them some population has already taken (a group with
// not_founder_yet skips those). Which animals two populations take is drawn, so their overlap,
// and with it the number taken anywhere, is only bounded.
struct SSourceCount {
  int Size = 0;
  int TakenLow = 0;
  int TakenHigh = 0;
};

// One group taking `n` founders; `here` is what the population took from this source and sex
// before. Returns the most founders the group can find; a run that goes on took all `n`.
int FindableFounders(SSourceCount& s, int& here, int n, bool notFounderYet) {
  const int skippedLow = notFounderYet ? std::max(s.TakenLow, here) : here;
  const int most = std::max(0, s.Size - skippedLow);
  if (notFounderYet) {
    // Its founders were taken by nobody before.
    s.TakenLow = std::max(s.TakenLow, here) + n;
    s.TakenHigh = s.TakenHigh + n;
  } else {
    s.TakenLow = std::max(s.TakenLow, here + n);
    s.TakenHigh = s.TakenHigh + n;
  }
  s.TakenLow = std::min(s.TakenLow, s.Size);
  s.TakenHigh = std::min(s.TakenHigh, s.Size);
  here += n;
  return most;
}

// True when mutation can give loci of a kind (0 markers, 1 QTL) new alleles.
template <class T>
bool NewAlleles(const SimClass<T>& s, int kind) {
  return kind == 0 ? s.Mut.MrkMutRate > 0 && !s.Mut.MrkRecurrent
                   : s.Mut.QTLMutRate > 0 && !s.Mut.QTLRecurrent;
}

// True when `locus` (of the kind `kind`, on `chr`) has one allele in generation 0 whatever is
// drawn. Without mutation that makes new alleles, it then carries one allele for ever.
template <class T>
bool OneAlleleAtStart(const SChrom<T>& chr, const SLocus<T>& locus, int kind) {
  const char* mode = kind == 0 ? chr.NmaMode : chr.NqaMode;
  if (std::strcmp(mode, "unique") == 0) return false;
  if (std::strcmp(mode, "rnd") == 0 || std::strcmp(mode, "rnd1") == 0) {
    const int* list = kind == 0 ? chr.NmaList : chr.NqaList;
    const int count = kind == 0 ? chr.NmaCount : chr.NqaCount;
    for (int i = 0; i < count; ++i)
      if (list[i] > 1) return false;
    return true;
  }
  return locus.NoAlleleInput <= 1;
}

// True when every locus of a kind can only ever carry one allele.
template <class T>
bool OneAlleleOnly(const SimClass<T>& s, int kind) {
  if (NewAlleles(s, kind)) return false;
  for (int c = 0; c < s.NoChr; ++c) {
    const SChrom<T>& chr = s.Chrom[c];
    for (int i = 0; i < chr.NoMrk + chr.NoQTL; ++i)
      if (chr.Loci[i]->Type == kind && !OneAlleleAtStart(chr, *chr.Loci[i], kind)) return false;
  }
  return true;
}

// With "pd" effects every QTL is scaled to its own share of the QTL variance (spread over the
// chromosomes that carry QTL): true when some QTL that can only ever carry one allele is asked
// for more than the least variance the scaling demands. Segregating-locus selection drops such
// QTL and passes their shares on, so it is left to the run.
template <class T>
bool FixedQTLAskedForVariance(const SimClass<T>& s) {
  if (s.SelectSegLoci || NewAlleles(s, 1)) return false;
  int chromsWithQTL = 0;
  for (int c = 0; c < s.NoChr; ++c)
    if (s.Chrom[c].NoQTLInput > 0) ++chromsWithQTL;
  for (int c = 0; c < s.NoChr; ++c) {
    const SChrom<T>& chr = s.Chrom[c];
    for (int i = 0; i < chr.NoMrk + chr.NoQTL; ++i) {
      const SLocus<T>& l = *chr.Loci[i];
      if (l.Type == 1 && OneAlleleAtStart(chr, l, 1) && l.VarQTL / chromsWithQTL > 1e-6)
        return true;
    }
  }
  return false;
}

}  // namespace

template <class T>
void SimClass<T>::AbortShortFounders(const CPopulation<T>& pop, const SFounderGroup<T>& grp,
                                     int taken) {
  const char* sex = grp.IsMale ? "males" : "females";
  if (!grp.Src)
    Abort("Pop \"%s\": %s %s requested but %s %s found in the last historical generation.\n",
          pop.Name, FormatNum(grp.N), sex, FormatNum(taken), sex);
  Abort("Pop \"%s\": %s %s requested but %s %s found in generation %d of population \"%s\".\n",
        pop.Name, FormatNum(grp.N), sex, FormatNum(taken), sex, grp.Gen, grp.Src->Name);
}

template <class T>
void SimClass<T>::RefuseRndUGLitterClasses() {
  for (int k = 0; k < NoPop; ++k) {
    const CPopulation<T>& p = Pop[k];
    if (p.MatingDesign == MatingRndUG && p.NoLitterClasses > 1)
      Abort("Pop \"%s\": With rnd_ug (random union of gametes) mating design, 'ls' is treated "
            "as average number of progeny per dam (instead of litter size) therefore only one "
            "value should be specified for 'ls'\n",
            p.Name);
  }
}

// Founder groups that cannot be filled, whatever is drawn; the count named is the most the group
// could find. The last historical generation has NMaleLast males and
// the rest females; generation 0 of a recent population holds its founders, every one of them
// already taken. Sexes of later generations are drawn, so those groups are left to the run.
template <class T>
void SimClass<T>::RefuseShortFounderGroups() {
  const int lastSize = HistPop.Size[HistPop.NoPoints - 1];
  SSourceCount hist[2];  // females, males
  hist[0].Size = lastSize - HistPop.NMaleLast;
  hist[1].Size = HistPop.NMaleLast;

  // The historical groups of every population are filled before any recent source is read.
  for (int k = 0; k < NoPop; ++k) {
    const CPopulation<T>& pop = Pop[k];
    int here[2] = {0, 0};
    for (int i = 0; i < pop.NoFounderGroups; ++i) {
      const SFounderGroup<T>& grp = pop.Founder[i];
      if (grp.Src) continue;
      const int most =
          FindableFounders(hist[grp.IsMale], here[grp.IsMale], grp.N, grp.NotFounderYet);
      if (most < grp.N) AbortShortFounders(pop, grp, most);
    }
  }

  // Generation 0 of a source: its founders were all taken by it, so a not_founder_yet group
  // finds none there. The population's own founders are skipped too: those it took from the
  // same generation before, and at least as many of its historical founders as the source's
  // historical founders of the sex must share with them, both coming from one generation.
  auto fromHist = [](const CPopulation<T>& p, bool male) {
    int n = 0;
    for (int i = 0; i < p.NoFounderGroups; ++i)
      if (!p.Founder[i].Src && p.Founder[i].IsMale == male) n += p.Founder[i].N;
    return n;
  };
  for (int k = 0; k < NoPop; ++k) {
    const CPopulation<T>& pop = Pop[k];
    for (int i = 0; i < pop.NoFounderGroups; ++i) {
      const SFounderGroup<T>& grp = pop.Founder[i];
      if (!grp.Src || grp.Gen != 0) continue;
      int skipped = std::max(0, fromHist(*grp.Src, grp.IsMale) + fromHist(pop, grp.IsMale) -
                                    hist[grp.IsMale].Size);
      for (int j = 0; j < i; ++j) {
        const SFounderGroup<T>& o = pop.Founder[j];
        if (o.Src == grp.Src && o.Gen == 0 && o.IsMale == grp.IsMale) skipped += o.N;
      }
      const int size = grp.IsMale ? grp.Src->NoFounderMales : grp.Src->NoFounderFemales;
      const int most = grp.NotFounderYet ? 0 : std::max(0, size - skipped);
      if (most < grp.N) AbortShortFounders(pop, grp, most);
    }
  }
}

// Loci that can only ever carry one allele do not segregate in the last historical generation:
// with segregating-locus selection, markers and QTL of that kind leave nothing to select; QTL of
// that kind leave no QTL variance to scale to the requested one, and with "pd" effects one such
// QTL with a share of the variance is enough.
template <class T>
void SimClass<T>::RefuseLociThatCannotSegregate() {
  const bool qtlFixed = OneAlleleOnly(*this, 1);
  if (SelectSegLoci && qtlFixed && OneAlleleOnly(*this, 0))
    Abort("Markers and QTLs are not segregating in last HP!\n");
  if (VarQTL <= 1e-6 || NoChr == 0) return;
  if (std::strcmp(Chrom[0].QaeMode, "pd") == 0) {
    if (!FixedQTLAskedForVariance(*this)) return;
    Warn("%s\n", ErrMsg->GetErrMsg(57));
  } else {
    if (!qtlFixed) return;
    Warn("%s\n", ErrMsg->GetErrMsg(56));
  }
  Abort("Error(s) detected!\n");
}

template <class T>
void SimClass<T>::RefuseByParameters() {
  // In the order the first replicate would meet them.
  CheckHistSexes();
  RefuseRndUGLitterClasses();
  RefuseLociThatCannotSegregate();
  RefuseShortFounderGroups();
  RefuseShortReplacements();
}

template void SimClass<unsigned char>::AbortShortFounders(const CPopulation<unsigned char>&,
                                                          const SFounderGroup<unsigned char>&,
                                                          int);
template void SimClass<unsigned short>::AbortShortFounders(const CPopulation<unsigned short>&,
                                                           const SFounderGroup<unsigned short>&,
                                                           int);
SIM_INSTANTIATE(void, RefuseRndUGLitterClasses, ())
SIM_INSTANTIATE(void, RefuseShortFounderGroups, ())
SIM_INSTANTIATE(void, RefuseLociThatCannotSegregate, ())
SIM_INSTANTIATE(void, RefuseByParameters, ())
