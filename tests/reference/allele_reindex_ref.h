#pragma once
// Slow twin of allele re-indexing for one locus: gathers the codes present into an ordered set
// and renumbers them in ascending order, keeping labels as the fast routine must.
#include <map>
#include <set>
#include <vector>

#include "sim/genome_types.h"

// codes: every allele code of the locus over all haplotypes (rewritten in place).
template <class T>
void RefIndexLocus(SLocus<T>& locus, std::vector<T*>& codes, bool all, bool alleleLabel) {
  const int c0 = locus.Labels[0];
  const int nA = locus.NoAllele;
  if (nA <= c0 && !all) return;
  std::set<int> present;
  for (T* c : codes) present.insert(*c);
  if (static_cast<int>(present.size()) == nA && nA == c0) return;
  std::map<int, int> newCode;
  std::vector<unsigned short> labels = {0};
  // The highest label passes every code created since the last re-indexing, carried or not.
  int maxLabel = alleleLabel ? locus.MaxLabel + (nA > c0 ? nA - c0 : 0) : 0;
  for (int c : present) {
    int m = static_cast<int>(newCode.size()) + 1;
    newCode[c] = m;
    int label = !alleleLabel ? m : c <= c0 ? locus.Labels[c] : locus.MaxLabel + (c - c0);
    labels.push_back(static_cast<unsigned short>(label));
    if (label > maxLabel) maxLabel = label;
  }
  labels[0] = static_cast<unsigned short>(newCode.size());
  for (T* c : codes) *c = static_cast<T>(newCode[*c]);
  locus.NoAllele = static_cast<T>(newCode.size());
  locus.MaxLabel = static_cast<unsigned short>(maxLabel);
  delete[] locus.Labels;
  locus.Labels = new unsigned short[labels.size()];
  for (std::size_t k = 0; k < labels.size(); ++k) locus.Labels[k] = labels[k];
}
