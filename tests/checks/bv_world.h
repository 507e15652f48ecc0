#pragma once
// A small hand-built population with its pedigree for the external breeding-value exchange:
// four founders (IDs 1, 2 male; 3, 4 female), four newborns of generation 1 (IDs 5..8) and one
// animal of another population (ID 9) that is only in the pedigree.
#include <memory>
#include <string>
#include <vector>

#include "sim/sim_class.h"

namespace checks_test {

template <class T>
struct SBVWorld {
  std::unique_ptr<SimClass<T>> S = std::make_unique<SimClass<T>>();
  CPopulation<T> P{};
  SGenRec Gen[2]{};
  std::vector<SRec<T>> Anim = std::vector<SRec<T>>(8);
  SRec<T> Other{};
  std::vector<SRec<T>*> Sires, Dams;
  std::vector<SPedRec<T>> Entries = std::vector<SPedRec<T>>(9);
  std::vector<SPedRec<T>*> PedIdx;

  explicit SBVWorld(const std::string& command);
};

extern template struct SBVWorld<unsigned char>;
extern template struct SBVWorld<unsigned short>;

}  // namespace checks_test
