#pragma once
// Locus choices of the segregating-locus selection that draw from a generator on the main
// thread: minor allele frequencies, the ascertainment-biased marker choice and its targets.
#include <vector>

class CMyRnd;

// Smallest non-zero entry of counts[1 .. maxCode] divided by twoN; 0 when all are zero.
double MinorAlleleFreq(const int* counts, int maxCode, int twoN);

// One accepted target frequency: t = 0.5 u, accepted at once when t >= b1, else only when a
// second uniform v <= (t / b1)^b2; rejected targets are drawn again.
double DrawAscertTarget(double b1, double b2, CMyRnd& rnd);

// The ascertainment-biased choice among segregating markers with minor allele frequencies maf.
// Candidates are those with maf >= thr. One uniform per marker shuffles an order that is then
// sorted by frequency (non-candidates first); with nSel < 0 or nSel >= the candidates every
// candidate is returned, otherwise up to nSel markers, each the nearest remaining candidate to a
// fresh target (of equal distances the later in the sorted order). Returns indices into maf.
std::vector<int> AscertainedMarkers(const std::vector<double>& maf, double thr, double b1,
                                    double b2, int nSel, CMyRnd& rnd);
