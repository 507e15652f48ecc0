#pragma once
// A small genome for mutation and re-indexing tests: one chromosome of loci (markers and QTL in
// any order), n records with their two haplotypes, and a mutation operator wired to them as the
// run loop wires SimClass::Mut.
#include <vector>

#include "sim/mutation_types.h"

template <class T>
struct AlleleFixture {
  // types[h]: 0 marker, 1 QTL; alleles[h]: codes 1..alleles[h] at locus h.
  AlleleFixture(const std::vector<int>& types, const std::vector<int>& alleles, int n)
      : loci(types.size()), pat(n, std::vector<T>(types.size(), 1)),
        mat(n, std::vector<T>(types.size(), 1)), recs(n), patPtr(n), matPtr(n) {
    for (std::size_t h = 0; h < types.size(); ++h) {
      SLocus<T>& l = loci[h];
      l = SLocus<T>{};
      l.Type = static_cast<unsigned char>(types[h]);
      l.NoAlleleInput = l.NoAllele = static_cast<T>(alleles[h]);
      l.Labels = new unsigned short[alleles[h] + 1];
      l.Labels[0] = static_cast<unsigned short>(alleles[h]);
      for (int c = 1; c <= alleles[h]; ++c) l.Labels[c] = static_cast<unsigned short>(c);
      l.MaxLabel = static_cast<unsigned short>(alleles[h]);
      (types[h] ? qtlIdx : mrkIdx).push_back(static_cast<int>(h));
    }
    for (auto& l : loci) table.push_back(&l);
    for (int i = 0; i < n; ++i) {
      recs[i] = SRec<T>{};
      patPtr[i] = pat[i].data();
      matPtr[i] = mat[i].data();
      recs[i].PatHap = &patPtr[i];
      recs[i].MatHap = &matPtr[i];
    }
    mrkMutated.assign(mrkIdx.size() + 1, 0);
    qtlMutated.assign(qtlIdx.size() + 1, 0);
    mut = CMutation<T>{};
    mut.Loci = table.data();
    mut.MrkIdx = mrkIdx.data();
    mut.QTLIdx = qtlIdx.data();
    mut.NoMrk = static_cast<int>(mrkIdx.size());
    mut.NoQTL = static_cast<int>(qtlIdx.size());
    mut.NoMrkSlots = 2 * mut.NoMrk;
    mut.NoQTLSlots = 2 * mut.NoQTL;
    mut.NoThreads = 2;
    mut.MrkMutated = mrkMutated.data();
    mut.QTLMutated = qtlMutated.data();
  }
  ~AlleleFixture() {
    for (auto& l : loci) delete[] l.Labels;
  }
  AlleleFixture(const AlleleFixture&) = delete;
  AlleleFixture& operator=(const AlleleFixture&) = delete;

  // Label of the paternal (side 0) or maternal (side 1) allele of record i at locus h.
  unsigned short Label(int i, int side, int h) const {
    T c = side ? mat[i][h] : pat[i][h];
    return loci[h].Labels[c];
  }
  int Rows() const { return static_cast<int>(recs.size()); }

  std::vector<SLocus<T>> loci;
  std::vector<SLocus<T>*> table;
  std::vector<int> mrkIdx, qtlIdx;
  std::vector<std::vector<T>> pat, mat;
  std::vector<SRec<T>> recs;
  std::vector<T*> patPtr, matPtr;
  std::vector<unsigned char> mrkMutated, qtlMutated;
  CMutation<T> mut;
};
