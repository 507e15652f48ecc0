// Consistency checks of the recent populations: parents per generation, sex assignment,
// designs against breeding values and records, joint evaluation and genotype codes.
#include <cmath>

#include "foundation/globals.h"
#include "foundation/messages.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

namespace {

template <class T>
bool UsesEBV(const CPopulation<T>& p) {
  return p.CullDesign == DesignEBV || p.SelDesign == DesignEBV || p.AssortBasis == DesignEBV;
}

template <class T>
bool SameEvaluation(const CPopulation<T>& a, const CPopulation<T>& b) {
  return a.EBVMethod == b.EBVMethod && a.Accur == b.Accur && a.AccurMale == b.AccurMale &&
         a.AccurFemale == b.AccurFemale && a.MnpMale == b.MnpMale &&
         a.MnpFemale == b.MnpFemale && a.TrueAv == b.TrueAv;
}

// Males of a fixed litter of size s: s x pmp to the nearest integer, halves going up.
int MalesInLitter(int s, double pmp) { return static_cast<int>(std::floor(s * pmp + 0.5)); }

}  // namespace

template <class T>
bool SimClass<T>::CheckPopDesigns() {
  bool error = false;
  for (int k = 0; k < NoPop; ++k) {
    const CPopulation<T>& p = Pop[k];
    for (int g = 1; g <= p.NoGen && p.MatingDesign != MatingRndUG; ++g) {
      const SGenRec& gen = p.Gen[g];
      // The translation refuses generations without sires; the guard keeps the division safe.
      if (gen.NoSires > 0 && gen.NoDams % gen.NoSires != 0) {
        Warn("%s - Pop \"%s\" G%d: Sires do not have equal number of mates\n", WarnTag, p.Name, g);
        ++NoWarn;
      }
      if (gen.NoDams < gen.NoSires) {
        Warn("%s - Pop \"%s\" G%d: Number of sires is larger than number of dams\n", ErrorTag,
             p.Name, g);
        error = true;
      }
    }
    if (p.SexMode == SexFixLitter) {
      if (p.MatingDesign == MatingRndUG) {
        Warn("%s - Pop \"%s\": Inappropriate sex ratio option. 'fix_litter' cannot be used when "
             "mating design is based on random union of gametes ('rnd_ug')\n",
             ErrorTag, p.Name);
        error = true;
      }
      Info("Info - Proportion of male progeny has been fixed within litters\n");
      for (int c = 0; c < p.NoLitterClasses; ++c) {
        const int s = p.LitterSize[c];
        const int m = MalesInLitter(s, p.Pmp);
        Info("Litter size %2d: %5d male(s) %5d female(s)\n", s, m, s - m);
      }
      Info("\n");
    }
  }

  for (int k = 0; k < NoPop; ++k) {
    const CPopulation<T>& p = Pop[k];
    if (UsesEBV(p) && p.EBVMethod == EBVNone) {
      Warn("%s - Pop \"%s\": EBV estimation method is not specified\n", ErrorTag, p.Name);
      error = true;
    }
    if (!MaleRec) {
      if (p.SelDesign == DesignPhen) {
        Warn("%s - Pop \"%s\": Males do not have phenotypic record therefore selection design "
             "for males is set to random.\n",
             WarnTag, p.Name);
        ++NoWarn;
      }
      if (p.CullDesign == DesignPhen) {
        Warn("%s - Pop \"%s\": Males do not have phenotypic record therefore culling design for "
             "males is set to random.\n",
             WarnTag, p.Name);
        ++NoWarn;
      }
      for (int i = 0; i < p.NoFounderGroups; ++i) {
        const SFounderGroup<T>& grp = p.Founder[i];
        if (!grp.IsMale || grp.Design != DesignPhen) continue;
        if (!grp.Src)
          Warn("%s - Pop \"%s\": Males do not have phenotypic record therefore male founders are "
               "selected randomly from the historical population.\n",
               WarnTag, p.Name);
        else
          Warn("%s - Pop \"%s\": Males do not have phenotypic record therefore male founders are "
               "selected randomly from generation %d of population \"%s\".\n",
               WarnTag, p.Name, grp.Gen, grp.Src->Name);
        ++NoWarn;
      }
    }
    if (SkipInbreeding) {
      if (p.EBVMethod == EBVBlup) {
        Warn("%s - Pop \"%s\": Inbreeding is ignored in BLUP estimation of breeding values.\n"
             "To account for inbreeding, remove 'skip_inbreeding' command.\n",
             WarnTag, p.Name);
        ++NoWarn;
      }
      if (p.MatingDesign == MatingMinF || p.MatingDesign == MatingMaxF) {
        Warn("%s - Pop \"%s\": Inbreeding is ignored in optimization of matings.\n"
             "To account for inbreeding, remove 'skip_inbreeding' command.\n",
             WarnTag, p.Name);
        ++NoWarn;
      }
    }
  }
  return error;
}

template <class T>
bool SimClass<T>::CheckJointEBV() {
  if (!JointPop || !EBVLock) return false;
  for (int k = 1; k < NoPop; ++k)
    if (!SameEvaluation(Pop[0], Pop[k])) {
      Warn("%s - For joint analysis of populations, EBV estimation method should be the same for "
           "all populations\n",
           ErrorTag);
      return true;
    }
  return false;
}

template <class T>
bool SimClass<T>::CheckGenoCodes() {
  // Largest allele numbers the loci have or may draw, by kind (0 markers, 1 QTL).
  int most[2] = {0, 0};
  for (int k = 0; k < NoChr; ++k) {
    const SChrom<T>& c = Chrom[k];
    for (int i = 0; i < c.NoMrk + c.NoQTL; ++i) {
      const SLocus<T>& l = *c.Loci[i];
      const int kind = l.Type == 0 ? 0 : 1;
      if (l.NoAlleleInput > most[kind]) most[kind] = l.NoAlleleInput;
    }
    for (int i = 0; i < c.NmaCount; ++i)
      if (c.NmaList[i] > most[0]) most[0] = c.NmaList[i];
    for (int i = 0; i < c.NqaCount; ++i)
      if (c.NqaList[i] > most[1]) most[1] = c.NqaList[i];
  }
  const bool mrkNew = Mut.MrkMutRate > 0 && !Mut.MrkRecurrent;
  const bool qtlNew = Mut.QTLMutRate > 0 && !Mut.QTLRecurrent;

  bool error = false;
  for (int k = 0; k < NoPop; ++k) {
    const CPopulation<T>& p = Pop[k];
    if (p.GenoFormat & GenoSnpCode) {
      if (most[0] > 2) {
        Warn("%s - Pop \"%s\": '/snp_code' can be specified only when markers are bi-allelic..\n",
             ErrorTag, p.Name);
        error = true;
      } else if (mrkNew) {
        Warn("%s - Pop \"%s\": '/snp_code' can only be specified when markers are bi-allelic. "
             "Make sure mutations for markers are recurrent.\n",
             ErrorTag, p.Name);
        error = true;
      }
    }
    if (p.GenoFormat & GenoSeq) {
      if (most[0] > 2 || most[1] > 2) {
        Warn("%s - Pop \"%s\": '/seq' can be specified only when markers and QTLs are "
             "bi-allelic..\n",
             ErrorTag, p.Name);
        error = true;
      } else if (mrkNew || qtlNew) {
        Warn("%s - Pop \"%s\": '/seq' can only be specified when markers and QTLs are "
             "bi-allelic. Make sure mutations for both markers and QTLs are recurrent.\n",
             ErrorTag, p.Name);
        error = true;
      }
    }
  }
  return error;
}

SIM_INSTANTIATE(bool, CheckPopDesigns, ())
SIM_INSTANTIATE(bool, CheckJointEBV, ())
SIM_INSTANTIATE(bool, CheckGenoCodes, ())
