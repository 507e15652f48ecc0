#pragma once
// Recent populations: design codes, founder groups, generation records and the population.
// Parameters are filled by the control-file translation; the members marked "per replicate"
// are run-time data written by the breeding program, the run loop and the statistics.
#include "sim/rec.h"
#include "sim/stat_types.h"

// Selection, culling and founder-choice designs.
enum ESCDesign : int { DesignRnd = 0, DesignPhen = 1, DesignTBV = 2, DesignEBV = 3, DesignAge = 4 };

enum EMatingDesign : int {
  MatingRnd = 0,
  MatingRndUG = 1,
  MatingMinF = 2,
  MatingMaxF = 3,
  MatingPAssort = 4,
  MatingNAssort = 5
};

enum EEBVMethod : int { EBVApprox = 0, EBVBlup = 1, EBVAccur = 2, EBVExternal = 3, EBVNone = 4 };

enum ESexMode : int { SexFix = 0, SexFixLitter = 1, SexRandom = 2 };

// Bits of CPopulation::GenoFormat.
constexpr unsigned char GenoSnpCode = 1;
constexpr unsigned char GenoBinary = 2;
constexpr unsigned char GenoSeq = 4;

// Founder groups per population and the longest population name.
constexpr int kMaxFounderGroups = 100;
constexpr int kMaxPopName = 20;

template <class T>
struct CPopulation;

// One line of a founder block.
template <class T>
struct SFounderGroup {
  CPopulation<T>* Src;  // source population; null for the last historical generation
  int Gen;              // generation of the source (not set for the historical population)
  int N;                // number of founders
  ESCDesign Design;     // `select`
  bool IsMale;
  bool High;            // `h` (true) or `l`
  bool NotFounderYet;
};

// One generation of a recent population; index 0 holds the founders.
struct SGenRec {
  int* LitterSizes;   // per replicate: litter size of each dam slot (NoDams of them)
  int Size;           // per replicate: animals of the generation
  int First;          // per replicate: index of its first record in CPopulation::Anim
  int Last;           // per replicate: index of its last record
  double SireRepl;    // sire replacement rate after this generation
  double SireGrowth;  // change of the sire count to the next generation, share of SireBase's
  int SireBase;
  double DamRepl;
  double DamGrowth;
  int DamBase;
  int NoSires;        // sires that produce this generation
  int NoDams;         // dams that produce this generation
  short FounderUse;   // per replicate: founder groups that take from this generation
};

template <class T>
struct CPopulation {
  char* Name;
  int NoFounderMales;
  int NoFounderFemales;
  int NoLitterClasses;
  int* LitterSize;
  double* LitterProb;  // class 0 holds 1 minus the sum of the others
  double Pmp;
  ESexMode SexMode;
  int MaxSires;
  int MaxDams;
  int NoGen;
  SGenRec* Gen;        // NoGen + 1 records
  bool SireBaseEach;
  bool DamBaseEach;
  EMatingDesign MatingDesign;
  bool Cped;
  ESCDesign AssortBasis;  // DesignPhen, DesignTBV or DesignEBV
  ESCDesign SelDesign;
  bool SelHigh;
  ESCDesign CullDesign;
  bool CullHigh;
  SFounderGroup<T> Founder[kMaxFounderGroups];
  short NoFounderGroups;
  int NoFoundersChosen;
  EEBVMethod EBVMethod;
  bool BlupPa;
  char ExternalBvCommand[501];
  double Accur;
  double AccurMale;
  double AccurFemale;
  int MnpMale;
  int MnpFemale;
  bool TrueAv;
  double VarA;
  bool OutData;
  unsigned char* OutDataGen;
  double SireMissRate;
  double DamMissRate;
  double* SireMissRateGen;
  double* DamMissRateGen;
  bool MissingParents;
  bool OutCrossover;
  unsigned char* OutCrossoverGen;
  bool OutFreq;
  unsigned char* OutFreqGen;
  int MafBins;
  bool OutGeno;
  unsigned char* OutGenoGen;
  bool OutGenoMale;
  bool OutGenoFemale;
  unsigned char GenoFormat;  // GenoSnpCode | GenoBinary | GenoSeq
  bool OutLD;
  unsigned char* OutLDGen;
  unsigned char* OutLDChr;   // index = chromosome number - 1
  unsigned char* LDSkippedGen;
  int LDNoMrk;
  double LDMaft;
  double LDMaxDist;
  bool OutStat;

  // Per replicate.
  int NoAnim;
  SRec<T>* Anim;
  SRec<T>** Cand;      // selection candidates, indexed by record index
  SRec<T>** Sires;
  SRec<T>** Dams;
  SGenStat* Stat;      // NoGen + 2 rows, the last one over all generations
  SSumSS* RepSums;     // sums over replicates
};
