#pragma once
// Recent populations: founder groups, generation records, design codes and the population.
#include "sim/rec.h"
#include "sim/stat_types.h"

struct SFounderGroup {
};

struct SGenRec {
  int NoSires;
  int NoDams;
  int* LitterSizes;   // one per dam, per replicate
  int FounderUse;     // founder groups over all populations that take from this generation
};

template <class T>
struct CPopulation {
  char* Name;
  int NoGen;
  SGenRec* Gen;
  int MaxDams;
  int NoLitterClasses;
  int MafBins;
  bool* OutFreqGen;
  SSumSS* RepSums;
  SGenStat* Stat;
  SRec<T>* Anim;
  int NoAnim;
};
