#pragma once
// The historical population's parameters and last generation, and one generation's meiosis job.
#include <cstddef>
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
  bool Stream;         // write the offspring's codes with streaming stores (StreamPass)
};

// How generation 0 gets its codes at one locus. The entries of all loci stand in one array in
// haplotype order, built from the locus records before the sampling pool starts, so that the
// draws walk memory in order instead of following the map order into scattered records.
struct SAlleleDraw {
  enum Kind : unsigned char {
    Keep,    // under complete linkage disequilibrium: left as set, nothing drawn
    Unique,  // a haplotype's own code, nothing drawn
    One,     // one allele (or none): two draws, both codes 1
    Two,     // two alleles: code 1 when a draw lies below Cut
    Many     // more: the frequencies at Freqs[First .. First + N - 1]
  };
  union {
    double Cut;
    std::size_t First;
  };
  unsigned short N;
  Kind How;
};

struct SAlleleDraws {
  std::vector<SAlleleDraw> Loci;  // one per locus, haplotype order
  std::vector<double> Freqs;      // the frequencies of the loci with more than two alleles
};
