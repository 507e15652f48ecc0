#pragma once
// Rules of the LD decay statistics that do not depend on the simulator: the distance bins, the
// allele classes of a sampled marker and the measures of one marker pair.
#include "sim/stat_types.h"

constexpr int kLDBins = kNoLDBins;
// More alleles than this at any marker and the LD statistics of a generation are skipped.
constexpr int kLDMaxAllele = 20;

// Lower bound in cM of each distance bin; bin b holds lower[b] <= d < lower[b + 1], the last
// bin holds 80 <= d <= 100.
extern const double kLDBinLower[kLDBins];

// The distance bin of d (0 <= d <= 100).
int LDBinOf(double d);

// Upper bound (exclusive) of the pooled frequency of the alleles below maft for the pool to
// count as a class of its own.
double LDPoolBound(double maft);

// Allele classes of a marker from its allele counts count[1..n] over `total` haplotypes: every
// allele with frequency >= maft is a class; the others are pooled, and the pool is a class when
// maft <= pool < LDPoolBound(maft). Fills freq[0..n] (freq[a-1] for a class, 0 for a pooled
// allele, freq[n] the pool) and returns the number of classes, or 0 when the marker is refused
// (a non-empty pool outside the bounds, or fewer than two classes).
int LDAlleleClasses(const int* count, int n, int total, double maft, double* freq);

// D', r2 and X2' of two markers from their class frequencies p[0..ni], q[0..nj] (the last entry
// of each is the pool), their class counts ki, kj and the haplotype counts cell[a * stride + b]
// over `haplotypes` haplotypes. Classes with a frequency below 1e-8 are left out.
struct LDMeasures {
  double DPrime, R2, X2Prime;
};
LDMeasures LDPairMeasures(const double* p, int ni, int ki, const double* q, int nj, int kj,
                          const int* cell, int stride, int haplotypes);
