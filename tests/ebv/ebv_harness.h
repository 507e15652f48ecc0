#pragma once
// A recent population built by hand for the breeding-value tests: founders, then generations
// whose parents are drawn from the generation before, each animal entered into the pedigree
// with its inbreeding as the population run leaves it. Test data come from their own
// generator, so MyRnd is drawn only by the code under test.
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "sim/sim_class.h"
#include "support/stop_text.h"

namespace ebv_test {

struct SPopSpec {
  int FounderMales = 4, FounderFemales = 6;
  int Sires = 2, Dams = 4;      // parents of each generation, taken from the one before
  double VarPoly = 0.25, VarRes = 0.75;
  bool MaleRec = true;
  bool IndependentTBV = false;  // newborns' TBV drawn afresh with variance VarPoly
};

template <class T>
class CEBVPop {
 public:
  // Room for `capacity` animals in all.
  CEBVPop(const SPopSpec& spec, int capacity, unsigned seed);
  ~CEBVPop();
  CEBVPop(const CEBVPop&) = delete;
  CEBVPop& operator=(const CEBVPop&) = delete;

  // Generation g (1, 2, ... in order) of n newborns: parents drawn from generation g-1, their
  // progeny counts raised, entries appended to the pedigree. The population's parent lists are
  // those of g afterwards.
  void AddGeneration(int n);
  // Points the population's parent lists at generation g's.
  void UseParents(int g);
  // The pedigree as the slow twin takes it, and every animal's EBV in entry order.
  void Columns(std::vector<int>& sire, std::vector<int>& dam, std::vector<bool>& hasRec,
               std::vector<double>& y) const;
  std::vector<double> EBVs() const;
  SRec<T>& A(int i) { return Anim[i]; }
  double TBV(int i) const { return Anim[i].Polygene + Anim[i].QTL; }
  CPopulation<T>& P() { return Pops[0]; }
  int Gens() const { return static_cast<int>(GenRecs.size()) - 1; }

  std::unique_ptr<SimClass<T>> S;
  std::vector<CPopulation<T>> Pops;
  std::vector<SRec<T>> Anim;
  std::vector<SGenRec> GenRecs;
  std::vector<SGenStat> Stats;
  std::vector<std::vector<SRec<T>*>> SireLists, DamLists;
  std::vector<std::unique_ptr<SPedRec<T>>> Entries;
  std::vector<SPedRec<T>*> PedList, PedIdx;
  std::mt19937 Rng;

 private:
  void Enter(int i);
  void Refresh();
  SPopSpec Spec;
  int N = 0;  // animals so far
};

// Pearson correlation of two equally long columns.
double Correlation(const std::vector<double>& a, const std::vector<double>& b);
using orvak_test::AbortText;

}  // namespace ebv_test
