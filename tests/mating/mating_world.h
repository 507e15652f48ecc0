#pragma once
// A simulator around a hand-built pedigree for the mating designs: every animal is entered into
// the pedigree, into the reduced pedigree of parents (variances from the tabular twin's
// inbreeding) and into the copies by identifier; generation 1 of one population gets the sire
// and dam lists, litter sizes, the mating list and the coancestry matrix. No genomes.
#include <memory>
#include <string>
#include <vector>

#include "sim/sim_class.h"

namespace mating_test {

// Parents as 0-based animal numbers, -1 when unknown; animal a has identifier a + 1.
struct SPedigree {
  std::vector<int> Sire, Dam;
  // 1-based parent columns for the tabular twin.
  std::vector<int> SireColumn() const;
  std::vector<int> DamColumn() const;
};

// Random pedigree: `founders` base animals, then `n - founders` animals whose parents are
// drawn from earlier animals (even numbers sires, odd dams), with one parent in about
// `unknownShare` of them left unknown.
SPedigree RandomPedigree(unsigned seed, int n, int founders, double unknownShare = 0.05);

template <class T>
class CMatingWorld {
 public:
  explicit CMatingWorld(const SPedigree& ped, int threads = 1);
  ~CMatingWorld();
  CMatingWorld(const CMatingWorld&) = delete;
  CMatingWorld& operator=(const CMatingWorld&) = delete;

  // Generation 1 is bred from these animals, one dam slot per entry of `litters`.
  void SetParents(const std::vector<int>& sires, const std::vector<int>& dams,
                  const std::vector<int>& litters);
  // The animal's identifier gets no copy, as for an animal that has entered no pedigree yet.
  void DropCopy(int a);

  std::unique_ptr<SimClass<T>> Sim;
  CPopulation<T> Pop{};
  std::vector<SRec<T>> Anim;

 private:
  std::string name_ = "p1";
  std::vector<SPedRec<T>> entries_, copies_;
  std::vector<SPedRec<T>*> pedIdx_, ped_, pedCopy_;
  std::vector<double> redD_;
  std::vector<int> redPed_;
  std::vector<SGenRec> gens_;
  std::vector<int> litters_;
  std::vector<SRec<T>*> sires_, dams_;
  std::vector<SMD<T>> mating_;
  std::vector<double> block_;
  std::vector<double*> rows_;
};

// Index of the record in the world's animals.
template <class T>
int AnimalOf(const CMatingWorld<T>& w, const SRec<T>* r) {
  return static_cast<int>(r - w.Anim.data());
}

}  // namespace mating_test
