// Rules a chromosome applies to every locus it holds in a replicate (unique marker codes,
// complete LD), checked against the loci that genome-wide scattering brings from elsewhere:
// such a locus must be able to take every code the rule writes.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "foundation/globals.h"
#include "foundation/messages.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

namespace {

constexpr unsigned char kCldMrkBit = 1;
constexpr unsigned char kCldQTLBit = 2;
constexpr unsigned char kCldJoint = 7;

bool Is(const char* mode, const char* word) { return std::strcmp(mode, word) == 0; }

// The smallest and largest allele number loci can have; empty while lo > hi.
struct SAlleleRange {
  int Lo = INT_MAX;
  int Hi = 0;
  void Add(int n) {
    Lo = std::min(Lo, n);
    Hi = std::max(Hi, n);
  }
  void Add(const SAlleleRange& r) {
    if (r.Lo > r.Hi) return;
    Add(r.Lo);
    Add(r.Hi);
  }
  // Codes a complete-LD locus of this range can hand on (its alleles, at most one per
  // haplotype) all fit every locus of the range.
  bool FitsCLD(int twoN) const { return Lo > Hi || std::min(Hi, twoN) <= Lo; }
};

// Allele numbers of chromosome c's loci of one kind: the drawn list, or the numbers set.
template <class T>
SAlleleRange OwnRange(const SChrom<T>& chr, unsigned char type) {
  SAlleleRange r;
  const char* mode = type == 0 ? chr.NmaMode : chr.NqaMode;
  if (Is(mode, "rnd") || Is(mode, "rnd1")) {
    const int* list = type == 0 ? chr.NmaList : chr.NqaList;
    const int count = type == 0 ? chr.NmaCount : chr.NqaCount;
    for (int k = 0; k < count; ++k) r.Add(list[k]);
    return r;
  }
  for (int k = 0; k < chr.NoMrk + chr.NoQTL; ++k)
    if (chr.Loci[k]->Type == type) r.Add(chr.Loci[k]->NoAlleleInput);
  return r;
}

}  // namespace

template <class T>
bool SimClass<T>::CheckScatteredLoci() {
  const bool scattered[2] = {RMposG || R1MposG, RQposG || R1QposG};
  if (!scattered[0] && !scattered[1]) return false;
  const std::string statement[2] = {RMposG ? "r_mpos_g" : "r1_mpos_g",
                                    RQposG ? "r_qpos_g" : "r1_qpos_g"};
  const int twoN = 2 * HistPop.Size[0];
  SAlleleRange genome[2];
  for (int c = 0; c < NoChr; ++c)
    for (unsigned char type = 0; type < 2; ++type) genome[type].Add(OwnRange(Chrom[c], type));

  bool error = false;
  for (int c = 0; c < NoChr; ++c) {
    const SChrom<T>& chr = Chrom[c];
    // The loci of each kind that may sit on this chromosome in some replicate.
    SAlleleRange here[2];
    for (unsigned char type = 0; type < 2; ++type)
      here[type] = scattered[type] ? genome[type] : OwnRange(chr, type);

    if (scattered[0] && Is(chr.NmaMode, "unique") && genome[0].Lo < twoN) {
      Warn("%s - Chromosome %d: 'nma = unique' cannot be combined with '%s' unless every marker "
           "has at least %d alleles (the codes 'unique' gives)\n",
           ErrorTag, c + 1, statement[0].c_str(), twoN);
      error = true;
    }
    if (chr.CLD == kCldJoint && (scattered[0] || scattered[1])) {
      SAlleleRange both = here[0];
      both.Add(here[1]);
      if (!both.FitsCLD(twoN)) {
        const std::string names = scattered[0] && scattered[1]
                                      ? statement[0] + "' and '" + statement[1]
                                      : statement[scattered[0] ? 0 : 1];
        Warn("%s - Chromosome %d: 'cld' for markers and QTL cannot be combined with '%s' unless "
             "all markers and QTL have the same number of alleles\n",
             ErrorTag, c + 1, names.c_str());
        error = true;
      }
      continue;
    }
    const char* kindName[2] = {"markers", "QTL"};
    const unsigned char bit[2] = {kCldMrkBit, kCldQTLBit};
    for (unsigned char type = 0; type < 2; ++type) {
      if (!(chr.CLD & bit[type]) || !scattered[type] || here[type].FitsCLD(twoN)) continue;
      Warn("%s - Chromosome %d: 'cld' for %s cannot be combined with '%s' unless all %s have "
           "the same number of alleles\n",
           ErrorTag, c + 1, kindName[type], statement[type].c_str(), kindName[type]);
      error = true;
    }
  }
  return error;
}

SIM_INSTANTIATE(bool, CheckScatteredLoci, ())
