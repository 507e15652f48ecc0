#pragma once
// Helpers shared by the statistics rows, the statistics file and the sums over replicates.
#include "sim/stat_types.h"

// Clears what a replicate computes anew in a row: inbreeding, counts, means, SDs, accuracies and
// genotype counts. The LD bins, the litter-size counts and the allele-frequency bins are kept.
void ClearStatRow(SGenStat& s);

// Mean and SD of n values given their sum s1 and sum of squares s2: both 0 when n < 1, the SD 0
// when n is 1 or the squared deviations cancel to zero within rounding.
struct SMeanSD {
  double Mean;
  double SD;
};
SMeanSD MeanSDFromSums(int n, double s1, double s2);

// Turns a sum over r replicates into the mean (Sum) and its standard error (SumSq) in place.
void MeanAndSE(SSumSS& s, int r);

// Entries of one generation's block of sums over replicates (CPopulation::RepSums): inbreeding,
// means and SDs, EBV statistics and seven per LD bin.
constexpr int kRepSumBlock = 20 + 7 * kNoLDBins;
static_assert(kRepSumBlock == 209, "a block of sums over replicates has 209 entries");
