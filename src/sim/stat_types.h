#pragma once
// Statistics records: a sum with its sum of squares, a generation's statistics row, and a
// linkage-disequilibrium distance bin.

// A sum and a sum of squares of one statistic; GetMeanVar turns them in place into a mean and a
// sample variance, the statistics over replicates into a mean and a standard error.
struct SSumSS {
  double Sum;
  double SumSq;
};

// One marker-distance bin of the LD decay statistics. While pairs are added the means hold sums
// and the SDs sums of squares.
struct SLDBin {
  int NPairs;
  double MeanDPrime;
  double MeanR2;
  double MeanX2Prime;
  double SDDPrime;
  double SDR2;
  double SDX2Prime;
};

constexpr int kNoLDBins = 27;

// The statistics row of one generation of a recent population, or of all its animals (the
// "Overall" row, whose counts stay 0).
struct SGenStat {
  int NInbred;            // animals with F > 0
  double SumF;            // sum of F over them
  double SumF2;           // sum of F squared over them
  int NMale;              // males of the generation
  int NFemale;
  int NCulledSires;       // sires culled after the generation
  int NCulledDams;
  int NSelectedMales;     // males of the generation selected as sires
  int NSelectedFemales;
  double HomoMean, HomoSD;  // marker homozygosity
  double PhenMean, PhenSD;  // phenotype, animals with a record
  double PolyMean, PolySD;
  double QTLMean, QTLSD;
  double ResMean, ResSD;    // residual, animals with a record
  double TBVMean, TBVSD;    // true breeding value QTL + polygene
  double EBVMean, EBVSD;
  double AccAll, AccMale, AccFemale, AccSire, AccDam;  // correlations of EBV and TBV
  SLDBin LDBins[kNoLDBins];
  int* LitterSizeCounts;  // dams per litter-size class
  int* MAFBinsMrk;        // markers per minor-allele-frequency bin
  int* MAFBinsQTL;
  unsigned long long NMissMrk, NMissQTL;  // genotypes written as missing
  unsigned long long NErrMrk, NErrQTL;    // genotypes written with an error
};
