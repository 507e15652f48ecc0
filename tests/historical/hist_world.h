#pragma once
// A simulator set up by hand for the historical-population tests: a genome of chromosomes with
// given loci, bi-allelic frequencies, and the historical schedule, without a control file.
#include <memory>
#include <vector>

#include "sim/sim_class.h"

struct ChromSpec {
  double len;                 // cM
  std::vector<double> pos;    // ascending
  std::vector<int> type;      // 0 marker, 1 QTL; empty means all markers
  bool x = false;
  const char* nma = "";
  unsigned char cld = 0;
};

template <class T>
class HistWorld {
 public:
  HistWorld(const std::vector<ChromSpec>& chroms, int threads);
  ~HistWorld();
  HistWorld(const HistWorld&) = delete;
  HistWorld& operator=(const HistWorld&) = delete;

  // Sets the schedule points, the male counts and allocates two generation buffers with
  // genomes (room for the largest size).
  void SetSchedule(const std::vector<int>& gen, const std::vector<int>& size, int nMaleFirst,
                   int nMaleLast);
  // Generation 0 from the frequencies on the allele-sampling pool, seeds from MyRnd.
  void SampleFirstGeneration();
  // Generations 1..LastGen, printing their rows when asked; returns the buffer of the last one.
  SRec<T>* RunGenerations(bool rows = false);

  std::unique_ptr<SimClass<T>> sim;
  std::vector<SRec<T>> bufA, bufB;
  std::vector<char> types;
  std::vector<int> schedule;

 private:
  std::vector<SLocus<T>> block_;
  std::vector<SLocus<T>*> table_;
  std::vector<SChrom<T>> chroms_;
  std::vector<int> mrkIdx_, qtlIdx_;
  std::vector<std::vector<double>> freq_;
  std::vector<unsigned char> mrkMut_, qtlMut_;
};

// Both haplotypes of a record as one vector (paternal then maternal).
template <class T>
std::vector<T> Genome(const SRec<T>& r, int nLoci) {
  std::vector<T> g(r.PatHap[0], r.PatHap[0] + nLoci);
  g.insert(g.end(), r.MatHap[0], r.MatHap[0] + nLoci);
  return g;
}
