#pragma once
// Slow twin of the LD decay statistics: every pair of markers measured by looping over the
// haplotypes once per pair of allele classes, with the sums kept in plain doubles.
#include <vector>

namespace orvak_ref {

struct LDRefMarker {
  int Chr;                 // chromosome
  double Pos;              // cM
  int NoAllele;
  std::vector<int> Codes;  // allele code (1 .. NoAllele) of every haplotype
};

struct LDRefBin {
  int NPairs = 0;
  double MeanDPrime = 0, MeanR2 = 0, MeanX2Prime = 0;
  double SDDPrime = 0, SDR2 = 0, SDX2Prime = 0;
};

// Marker classes by maft: the alleles at or above maft, and one class of the others when their
// summed frequency lies in [maft, bound); a marker is used when it has two or more classes and
// no pooled frequency outside those bounds. Markers are taken in the given order (map order,
// chromosomes ascending); pairs on one chromosome with distance <= maxDist and <= 100 count.
std::vector<LDRefBin> LDDecayByHaplotypes(const std::vector<LDRefMarker>& markers, double maft,
                                          double maxDist);

}  // namespace orvak_ref
