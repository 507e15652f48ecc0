// Consistency checks of the QTL variance, the QTL-effect distributions, the chromosomes'
// complete-LD requests and the historical population.
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/err_msg.h"
#include "foundation/globals.h"
#include "foundation/messages.h"
#include "foundation/sort.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

namespace {

constexpr unsigned char kCldMrkBit = 1;
constexpr unsigned char kCldQTLBit = 2;
constexpr unsigned char kCldJoint = 7;

bool Is(const char* mode, const char* word) { return std::strcmp(mode, word) == 0; }
bool EqualOrAll(const char* mode) { return Is(mode, "eql") || Is(mode, "all"); }

void Warning(const char* fmt) {
  Warn(fmt, WarnTag);
  ++NoWarn;
}

// A locus's frequencies as the complete-LD rule compares them: equal ones for "eql".
template <class T>
std::vector<double> CldFrequencies(const SLocus<T>& locus, const char* mode) {
  const int n = locus.NoAlleleInput;
  if (Is(mode, "eql")) return std::vector<double>(n, 1.0 / n);
  return std::vector<double>(locus.Freq, locus.Freq + n);
}

}  // namespace

template <class T>
bool SimClass<T>::CheckQTLParam() {
  bool error = false;
  if (NoQTL == 0 && VarQTL > 1e-6) {
    Warn("%s\n", ErrMsg->GetErrMsg(48));
    error = true;
  }
  if (SkipInbreeding && VarPoly > 0)
    Warning("%s - Inbreeding is ignored in simulating polygenic effect.\n"
            "To account for inbreeding, remove 'skip_inbreeding' command.\n");

  int gamma = 0, normal = 0, uniform = 0;
  for (int k = 0; k < NoChr; ++k) {
    if (Is(Chrom[k].QaeMode, "rndg")) ++gamma;
    if (Is(Chrom[k].QaeMode, "rndn")) ++normal;
    if (Is(Chrom[k].QaeMode, "rnd")) ++uniform;
  }
  auto partial = [this](int count) { return count > 0 && count < NoChr; };
  if (partial(gamma) || partial(normal) || partial(uniform)) {
    Warn("%s\n", ErrMsg->GetErrMsg(13));
    error = true;
  }
  if (gamma == NoChr && NoChr >= 2) {
    for (int k = 0; k + 1 < NoChr; ++k)
      if (Chrom[k].QaeShape != Chrom[k + 1].QaeShape) {
        Warn("%s\n", ErrMsg->GetErrMsg(43));
        error = true;
        break;
      }
  }
  return error;
}

template <class T>
bool SimClass<T>::CheckJointCLD(int k) {
  const SChrom<T>& c = Chrom[k];
  const SLocus<T>* mrk = nullptr;
  const SLocus<T>* qtl = nullptr;
  for (int i = 0; i < c.NoMrk + c.NoQTL; ++i) {
    if (!mrk && c.Loci[i]->Type == 0) mrk = c.Loci[i];
    if (!qtl && c.Loci[i]->Type == 1) qtl = c.Loci[i];
  }
  if (!mrk || !qtl) return false;
  if (mrk->NoAlleleInput != qtl->NoAlleleInput) {
    Warn("%s - Chromosome %d: To create complete LD between markers and QTL using 'cld', both "
         "marker and QTL loci should have the same number of alleles\n",
         ErrorTag, k + 1);
    return true;
  }
  std::vector<double> fm = CldFrequencies(*mrk, c.MafMode);
  std::vector<double> fq = CldFrequencies(*qtl, c.QafMode);
  const int n = static_cast<int>(fm.size());
  if (n == 0) return false;
  DQSort(0, n - 1, fm.data());
  DQSort(0, n - 1, fq.data());
  for (int a = 0; a < n; ++a)
    if (std::fabs(fm[a] - fq[a]) > 1e-12) {
      Warn("%s - Chromosome %d: To create complete LD between markers and QTL using 'cld', both "
           "marker and QTL should have the same allele frequencies ('maf' and 'qaf' must be set "
           "to 'eql' or 'all ...')\n",
           ErrorTag, k + 1);
      return true;
    }
  return false;
}

template <class T>
bool SimClass<T>::CheckChromParam() {
  bool error = false;
  bool ld = false;
  for (int p = 0; p < NoPop; ++p) ld |= Pop[p].OutLD;
  for (int k = 0; k < NoChr; ++k) {
    const SChrom<T>& c = Chrom[k];
    // LD statistics pool both sexes' meioses on one map: unequal maps switch them off.
    if (ld && c.MaleMapScale != c.FemaleMapScale) {
      for (int p = 0; p < NoPop; ++p) Pop[p].OutLD = false;
      Warning("%s - Difference between male and female chromosome lengths is detected. LD "
              "calculation is skipped.\n");
      ld = false;
    }
    if ((c.CLD & kCldMrkBit) && !(Is(c.NmaMode, "all") && EqualOrAll(c.MafMode))) {
      Warn("%s - Chromosome %d: 'cld' for markers can be specified only if number of marker "
           "alleles ('nma') is the same for all loci ('nma' must be set to 'all n') and marker "
           "allele frequencies should be the same for all loci ('maf' must be set to 'eql' or "
           "'all ...')\n",
           ErrorTag, k + 1);
      error = true;
    }
    if ((c.CLD & kCldQTLBit) && !(Is(c.NqaMode, "all") && EqualOrAll(c.QafMode))) {
      Warn("%s - Chromosome %d: 'cld' for QTL can be specified only if number of QTL alleles "
           "('nqa') is the same for all loci ('nqa' must be set to 'all n') and QTL allele "
           "frequencies should be the same for all loci ('qaf' must be set to 'eql' or 'all "
           "...')\n",
           ErrorTag, k + 1);
      error = true;
    }
    if (c.CLD == kCldJoint && EqualOrAll(c.MafMode) && EqualOrAll(c.QafMode))
      error |= CheckJointCLD(k);
  }
  return error;
}

template <class T>
bool SimClass<T>::CheckHistPopParam() {
  bool error = false;
  const SHistPop<T>& hp = HistPop;
  if (hp.NMaleFirst >= hp.Size[0]) {
    Warn("%s - Value for 'nmfhg' (Number of males) cannot be larger than size of the first "
         "historical generation - 1\n",
         ErrorTag);
    error = true;
  }
  if (hp.NMaleLast >= hp.Size[hp.NoPoints - 1]) {
    Warn("%s - Value for 'nmlhg' (Number of males) cannot be larger than size of the last "
         "historical generation - 1\n",
         ErrorTag);
    error = true;
  }
  for (int i = 1; i < hp.NoPoints; ++i)
    if (hp.Gen[i] <= hp.Gen[i - 1]) {
      Warn("%s - Historical generation numbers are not in ascending order\n", ErrorTag);
      error = true;
      break;
    }
  return error;
}

SIM_INSTANTIATE(bool, CheckQTLParam, ())
SIM_INSTANTIATE(bool, CheckJointCLD, (int))
SIM_INSTANTIATE(bool, CheckChromParam, ())
SIM_INSTANTIATE(bool, CheckHistPopParam, ())
