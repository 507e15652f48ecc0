#pragma once
// A simulator set up by hand for these tests: chromosomes with given loci (type, position,
// allele frequencies) and one generation of records with genomes, without a control file.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "sim/sim_class.h"

struct LocusSpec {
  int type;                  // 0 marker, 1 QTL
  double pos;                // cM
  std::vector<double> freq;  // one per allele; its size is the number of alleles
};

struct ChrSpec {
  double len;
  std::vector<LocusSpec> loci;  // ascending positions
  unsigned char cld = 0;
  double maleScale = 1.0;
  double femaleScale = 1.0;
};

// nMrk markers and nQTL QTL, bi-allelic, evenly spread over a chromosome of length len, a
// marker first and the QTL spread among the markers.
ChrSpec EvenChr(double len, int nMrk, int nQTL, unsigned char cld = 0);

template <class T>
class HpxWorld {
 public:
  // nRecs records (the first half male) form generation 0 and the last generation alike.
  HpxWorld(const std::vector<ChrSpec>& chroms, int nRecs, int threads);
  ~HpxWorld();
  HpxWorld(const HpxWorld&) = delete;
  HpxWorld& operator=(const HpxWorld&) = delete;

  // Both haplotypes of record i as one vector (paternal then maternal), over the current loci.
  std::vector<T> Genome(int i) const;
  // Sets record i's codes at haplotype place h.
  void Set(int i, int h, int pat, int mat);

  std::unique_ptr<SimClass<T>> sim;
  std::vector<SRec<T>> recs;

 private:
  std::vector<SLocus<T>> block_;
  std::vector<SLocus<T>*> table_;
  std::vector<SChrom<T>> chroms_;
  std::vector<int> mrkIdx_, qtlIdx_;
  std::vector<std::vector<double>> freq_;
};

// The text a FILE* writer produces: runs write(fp) on a temporary file and reads it back.
template <class F>
std::string CaptureFile(F write) {
  FILE* fp = std::tmpfile();
  write(fp);
  std::fflush(fp);
  std::rewind(fp);
  std::string text;
  char buf[4096];
  std::size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, fp)) > 0) text.append(buf, got);
  std::fclose(fp);
  return text;
}
