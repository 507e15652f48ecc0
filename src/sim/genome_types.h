#pragma once
// Chromosome and locus records, and the per-gamete crossover positions.
#include <vector>

template <class T>
struct SLocus;

template <class T>
struct SChrom {
  int ChrNo;
  double ChrLen;
  double MaleMapScale;
  double FemaleMapScale;
  bool XChr;
  int NoMrkInput;
  int NoMrkNonSeg;
  int NoMrk;
  char MPosMode[8];
  double MPosStart;
  double MPosEnd;
  char NmaMode[8];
  int NmaList[30];
  int NmaCount;
  char MafMode[8];
  int NoQTLInput;
  int NoQTLNonSeg;
  int NoQTL;
  char QPosMode[8];
  double QPosStart;
  double QPosEnd;
  char NqaMode[8];
  int NqaList[30];
  int NqaCount;
  char QafMode[8];
  char QaeMode[8];
  double QaeShape;
  unsigned char CLD;
  SLocus<T>* LocusBlock;
  SLocus<T>** Loci;
  SLocus<T>** LociInput;
  SLocus<T>** LociSelected;
  // The replicate's own slice and counts before segregating-locus selection, restored when the
  // replicate ends (they differ from the input ones once loci were scattered over the genome).
  SLocus<T>** LociBeforeSel;
  int NoMrkBeforeSel;
  int NoQTLBeforeSel;
  int* MrkIdx;
  int* QTLIdx;
};

template <class T>
struct SLocus {
  unsigned char Type;      // 0 marker, 1 QTL
  T NoAlleleInput;
  T NoAllele;
  unsigned short* Labels;  // [0] alleles at last re-indexing, [c] label of code c
  unsigned short MaxLabel;
  double Pos;              // cM
  double* Freq;
  double* Effect;          // [c-1] effect of code c
  double VarQTL;
};

// The crossover positions of one meiosis on one chromosome, one record per chromosome and worker.
// Room for 300 positions per parent is made up front, so an ordinary meiosis allocates nothing;
// a gamete with more crossovers grows its array.
struct SCrossoP {
  static constexpr int kInitialRoom = 300;

  SCrossoP() : SirePos(kInitialRoom), DamPos(kInitialRoom), NoSire(0), NoDam(0) {}

  std::vector<double> SirePos;  // cM, ascending; the first NoSire entries are valid
  std::vector<double> DamPos;
  short NoSire;
  short NoDam;
};
