#pragma once
// A pedigree built by hand the way a population run builds it: founders entered and their F
// computed, then per generation the parents entered into the reduced pedigree, the offspring
// entered, and their F computed. Width-independent plans make both allele widths comparable.
#include <gtest/gtest.h>

#include <vector>

#include "sim/breeding_types.h"

namespace pedigree_test {

// Animals are numbered 0, 1, ... in order of entry; -1 stands for an unknown parent.
struct SMatingPlan {
  int Sire, Dam;
};
struct SPlan {
  int Founders = 0;                            // animals 0 .. Founders-1, parents unknown
  std::vector<std::vector<SMatingPlan>> Gens;  // one offspring per mating, generation by generation

  int NoAnim() const {
    int n = Founders;
    for (const auto& g : Gens) n += static_cast<int>(g.size());
    return n;
  }
  // Parents as 1-based positions (0 unknown), for the tabular twin.
  void ParentColumns(std::vector<int>& sire, std::vector<int>& dam) const;
};

// Bounds of a random plan; each count is drawn uniformly within them.
struct SPlanShape {
  int MinFounders = 2, MaxFounders = 8;
  int MinGens = 1, MaxGens = 6;
  int MaxSires = 3, MaxDams = 5, MaxOffspring = 10;  // per generation, at least 1 each
  bool OneToOne = false;    // each sire mates one dam of his own
  bool LastGenOnly = false; // parents from the last generation only (all earlier ones otherwise)
  int UnknownPercent = 0;   // share of matings whose sire, or else dam, is unknown
};
// Random plan: by default overlapping generations drawn from every earlier animal; the default
// shape has few parents so that relatives mate often. Sex follows the animal number (even male).
SPlan RandomPlan(unsigned seed, const SPlanShape& shape = SPlanShape());

template <class T>
class CPedigreeFixture {
 public:
  explicit CPedigreeFixture(const SPlan& plan, int threads = 1, bool skip = false);
  ~CPedigreeFixture();
  CPedigreeFixture(const CPedigreeFixture&) = delete;
  CPedigreeFixture& operator=(const CPedigreeFixture&) = delete;

  std::vector<double> F() const;
  // Adds one more generation to the pedigree and computes F from entry `fromId` on.
  void AddGeneration(const std::vector<SMatingPlan>& matings, int fromId, bool skip = false);

  CInbred<T> Inbred{};
  SRec<T> Unknown{};
  std::vector<SRec<T>> Anim;
  CPopulation<T> Pop{};
  std::vector<SGenRec> GenRecs;
  int ParentSlots = 0;  // reduced-pedigree capacity given to AllocMem

 private:
  void Enter(int a);
  void EnterParent(int a);
  SPedRec<T>* EntryOf(const SRec<T>* parent);
  int Next = 0;  // next animal to enter
};

}  // namespace pedigree_test
