#pragma once
// One animal of a replicate, historical or recent. A founder copy shares its source's genome
// and share count; see genome/share_count.h for the rules that change a count.

template <class T>
struct SRec {
  int ID;              // 1-based within a replicate; 0 for the unknown parent
  SRec* Sire;          // &SimClass::UnknownParent when unknown
  SRec* Dam;
  unsigned char Sex;   // 1 male, 0 female
  int Gen;             // generation within its population
  double QTL;          // sum of QTL allele effects (X-linked QTL once in males)
  double Polygene;
  double Res;
  double Phen;
  bool HasRec;
  T** PatHap;          // NoChr pointers; [0] owns NoLoci codes, [k] points at chromosome k
  T** MatHap;
  unsigned short* ShareCount;  // slot of SimClass::SharePool
  double F;            // inbreeding; -1 until computed
  double Homo;         // share of markers with equal codes
  double EBV;
  double EBVSum;
  int NMPrg;           // male progeny; an int, as one parent may have more than 32767
  int NFPrg;           // female progeny
};

// The count value that marks a freed genome.
constexpr unsigned short kFreedGenome = 30000;
