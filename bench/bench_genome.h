#pragma once
// A genome for the historical benchmarks: chromosomes of 100 cM, each with markers and QTL at
// random positions (the same for every run).
#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "historical/hist_world.h"

inline std::vector<ChromSpec> RandomGenome(int chrom, int markers, int qtl) {
  std::vector<ChromSpec> chroms;
  std::mt19937 gen(1);
  std::uniform_real_distribution<double> u(0.0, 100.0);
  for (int c = 0; c < chrom; ++c) {
    ChromSpec s{100, {}, {}};
    std::vector<std::pair<double, int>> loci;
    for (int k = 0; k < markers; ++k) loci.push_back({u(gen), 0});
    for (int k = 0; k < qtl; ++k) loci.push_back({u(gen), 1});
    std::sort(loci.begin(), loci.end());
    for (auto& l : loci) {
      s.pos.push_back(l.first);
      s.type.push_back(l.second);
    }
    chroms.push_back(s);
  }
  return chroms;
}
