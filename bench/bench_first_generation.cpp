// Allele draws of the first historical generation on one thread: nanoseconds per draw with the
// locus records in map order (an even layout) and scattered over their block (what random
// positions leave after sorting), and at half a million loci.
//   bench_first_generation
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <random>
#include <vector>

#include "bench_clock.h"
#include "foundation/my_rnd.h"
#include "historical/hist_world.h"

namespace {

constexpr int kChrom = 10;

std::vector<ChromSpec> Genome(int lociPerChrom) {
  std::vector<ChromSpec> chroms(kChrom, ChromSpec{100, {}, {}});
  for (auto& c : chroms)
    for (int k = 0; k < lociPerChrom; ++k) c.pos.push_back(100.0 * (k + 0.5) / lociPerChrom);
  return chroms;
}

// Moves every locus record (with its frequencies) to a random slot of the block, as the map
// order of randomly placed loci does, and points the locus table at the new places.
void ScatterLocusRecords(SimClass<unsigned char>& sim) {
  std::vector<SLocus<unsigned char>*> slots;
  for (int c = 0; c < sim.NoChr; ++c)
    for (int k = 0; k < sim.Chrom[c].NoMrk + sim.Chrom[c].NoQTL; ++k)
      slots.push_back(sim.Chrom[c].Loci[k]);
  std::vector<SLocus<unsigned char>> records;
  for (auto* l : slots) records.push_back(*l);
  std::vector<std::size_t> to(slots.size());
  std::iota(to.begin(), to.end(), 0);
  std::shuffle(to.begin(), to.end(), std::mt19937(5));
  std::size_t k = 0;
  for (int c = 0; c < sim.NoChr; ++c)
    for (int j = 0; j < sim.Chrom[c].NoMrk + sim.Chrom[c].NoQTL; ++j, ++k) {
      *slots[to[k]] = records[k];
      sim.Chrom[c].Loci[j] = slots[to[k]];
    }
}

// Best nanoseconds per draw over three passes of `animals` records of generation 0.
double NsPerDraw(int lociPerChrom, int animals, bool scattered) {
  HistWorld<unsigned char> w(Genome(lociPerChrom), 1);
  if (scattered) ScatterLocusRecords(*w.sim);
  w.SetSchedule({0}, {animals}, animals / 2, animals / 2);
  const double draws = 2.0 * animals * kChrom * lociPerChrom;
  double best = 1e30;
  for (int pass = 0; pass < 3; ++pass) {
    MyRnd.init_genrand(2718 + pass);
    auto start = std::chrono::steady_clock::now();
    w.SampleFirstGeneration();
    best = std::min(best, Seconds(start) / draws * 1e9);
  }
  return best;
}

}  // namespace

int main() {
  printf("First historical generation, 1 thread, %d chromosomes\n", kChrom);
  const double even = NsPerDraw(10000, 200, false);
  const double random = NsPerDraw(10000, 200, true);
  const double large = NsPerDraw(50000, 40, true);
  printf("  100k loci, records in map order   : %8.2f ns a draw\n", even);
  printf("  100k loci, records scattered      : %8.2f ns a draw\n", random);
  printf("  scattered / map order             : %8.2f   (goal <= 1.3)\n", random / even);
  printf("  500k loci, records scattered      : %8.2f ns a draw   (goal <= 15)\n", large);
  return 0;
}
