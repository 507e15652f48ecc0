#pragma once
// The mutation operator of the historical population: rates, model switches, the locus lists it
// works on, its per-animal slot marks and its event counters. SimClass holds one, Mut.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/genome_types.h"
#include "sim/rec.h"

class CThread_WQ;

// No new allele is created at a locus whose highest label is above this.
constexpr unsigned short kMaxAlleleLabel = 65250;

template <class T>
struct CMutation {
  double MrkMutRate;   // per allele slot and generation
  double QTLMutRate;
  bool MrkRecurrent;   // mutate into another known allele instead of a new one
  bool QTLRecurrent;
  SLocus<T>** Loci;    // the locus table, in haplotype order
  int* MrkIdx;         // haplotype index of each marker
  int* QTLIdx;         // haplotype index of each QTL
  int NoQTL;
  int NoMrk;
  int NoQTLSlots;      // 2 per QTL
  int NoMrkSlots;      // 2 per marker
  int NoThreads;       // workers for re-indexing
  bool AlleleLabel;    // keep each allele's first label across re-indexing
  uint64_t NoMrkMut;
  uint64_t NoMrkMutLost;
  uint64_t NoQTLMut;
  uint64_t NoQTLMutLost;
  unsigned char* MrkMutated;  // per marker of the current animal: 1 paternal, 2 maternal slot hit
  unsigned char* QTLMutated;

  // Gives each of the n records a Poisson number of mutation events per kind of locus.
  void Mutate(SRec<T>* recs, int n);
  // Drops the codes no record carries and renumbers the rest from 1, keeping labels; only loci
  // with codes above their count at the last re-indexing, or every locus when `all`.
  void IndexAlleles(SRec<T>* recs, int n, bool all);
  void IndexAlleles_Thread(CThread_WQ* wq, SRec<T>* recs, int n, bool all);
  // Re-indexes locus g alone (whatever its count at the last re-indexing) over the n records,
  // without printing: frees the codes of a full locus that no record carries any more.
  void IndexFullLocus(SRec<T>* recs, int n, int g);

 private:
  // Per-code scratch of one re-indexing worker: codes present, their new codes, new labels.
  struct IndexScratch {
    explicit IndexScratch(std::size_t codes) : Present(codes), NewCode(codes), Label(codes) {}
    std::vector<T> Present;
    std::vector<T> NewCode;
    std::vector<unsigned short> Label;
  };
  void IndexLocus(SRec<T>* recs, int n, int g, bool all, IndexScratch& s);
  // One kind of locus (markers or QTL) for one record.
  void MutateKind(SRec<T>* recs, int n, SRec<T>& rec, double rate, int slots, const int* idx,
                  bool recurrent, unsigned char* mutated, int entries, uint64_t& applied,
                  uint64_t& lost);
};
