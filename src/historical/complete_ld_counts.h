#pragma once
// Helpers of the locus-level draws made on the main thread: an index shuffle and the allele
// composition of a generation that starts in complete linkage disequilibrium.
#include <vector>

class CMyRnd;

// Shuffles a[0 .. n-1] front to back: for j = 0 .. n-1 one uniform u picks k in [j, n) and
// entries j and k swap (n draws, also for n = 1).
void ShuffleInts(int* a, int n, CMyRnd& rnd);

// Copies of each allele code 1 .. A among twoN haplotypes, A = min(nAlleles, twoN): entry a-1
// holds the count of code a. The alleles are visited in a shuffled order (A draws); each but the
// last gets freq[a] * twoN to the nearest integer (halves up) until twoN copies are used up, and
// the last one gets what is left, so the counts always sum to twoN.
std::vector<int> CompleteLDCounts(const double* freq, int nAlleles, int twoN, CMyRnd& rnd);
// The same walk over a given visiting order of the allele indices 0 .. order.size()-1.
std::vector<int> CompleteLDCountsInOrder(const double* freq, const std::vector<int>& order,
                                         int twoN);
