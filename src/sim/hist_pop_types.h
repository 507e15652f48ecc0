#pragma once
// The historical population's parameters and last generation, and one generation's meiosis job.
#include <vector>

#include "sim/rec.h"

template <class T>
struct SHistPop {
  SRec<T>* Recs;    // last generation after the run, males first; room for the largest size
  SRec<T>** List;   // one per animal of the last generation; founder choice reorders it
  int LastGen;      // last listed generation number
  int NoPoints;     // listed points of hg_size, 1..100
  int Gen[100];     // listed generation numbers, strictly ascending, the first 0
  int Size[100];    // listed generation sizes
  int NMaleFirst;   // males in generation 0
  int NMaleLast;    // males in the last generation
};

// One historical generation's meiosis job, rewritten by the main thread before every pass.
template <class T>
struct SHPInfo {
  SRec<T>* Offspring;  // the generation being made, males first
  SRec<T>* Parents;    // the previous generation, males first
  int NMaleOffspring;
  int NMaleParents;    // sires are drawn among the first NMaleParents records
  int NFemaleParents;  // dams among the NFemaleParents records after the males
};
