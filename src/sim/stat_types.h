#pragma once
// Statistics records: a sum with its sum of squares, a generation's statistics row, and a
// linkage-disequilibrium distance bin. Fields are added by the statistics code as it grows.

struct SSumSS {
  double Sum;
  double SS;
};

struct SGenStat {
  int NMale;              // males of the generation
  int NFemale;
  double TBVSD;           // standard deviation of the true breeding values
  int* LitterSizeCounts;  // dams per litter-size class
  int* MAFBinsMrk;        // markers per minor-allele-frequency bin
  int* MAFBinsQTL;
  unsigned long long NMissMrk, NMissQTL;  // genotypes written as missing
  unsigned long long NErrMrk, NErrQTL;    // genotypes written with an error
};

struct SLDBin {
};
