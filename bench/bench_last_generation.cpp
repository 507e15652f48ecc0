// Marker homozygosity of each animal of the last historical generation: the per-animal routine
// of the recent populations run over all animals on the main thread, against the count on the
// worker pool at 1 thread and at the default thread count.
//   bench_last_generation
#include <cstdio>
#include <vector>

#include "bench_clock.h"
#include "historical/hist_world.h"
#include "system/work_queue.h"

namespace {

constexpr int kAnimals = 1000;
constexpr int kChrom = 10;
constexpr int kLoci = 10000;  // per chromosome, every tenth a QTL

}  // namespace

int main() {
  std::vector<ChromSpec> chroms(kChrom, ChromSpec{100, {}, {}});
  for (auto& c : chroms)
    for (int k = 0; k < kLoci; ++k) {
      c.pos.push_back(100.0 * (k + 0.5) / kLoci);
      c.type.push_back(k % 10 == 9);
    }
  chroms.back().x = true;
  const int threads = ResolveThreadCount(0);
  HistWorld<unsigned char> w(chroms, 1);
  w.SetSchedule({0}, {kAnimals}, kAnimals / 2, kAnimals / 2);
  unsigned x = 1;
  for (int a = 0; a < kAnimals; ++a) {
    w.bufA[a].Sex = a < kAnimals / 2;
    for (int k = 0; k < w.sim->NoLoci; ++k) {
      x = x * 1103515245u + 12345u;
      w.bufA[a].PatHap[0][k] = static_cast<unsigned char>(1 + (x >> 30));
      w.bufA[a].MatHap[0][k] = static_cast<unsigned char>(1 + ((x >> 28) & 3));
    }
  }
  SimClass<unsigned char>& sim = *w.sim;
  const double mainThread = Best([&] {
    for (int a = 0; a < kAnimals; ++a) sim.MrkHomozy(&w.bufA[a]);
  });
  const double one = Best([&] { sim.HPMrkHomozy(w.bufA.data(), kAnimals, w.types.data()); });
  sim.NThread = threads;
  const double many = Best([&] { sim.HPMrkHomozy(w.bufA.data(), kAnimals, w.types.data()); });
  const double loci = double(kAnimals) * sim.NoLoci;
  printf("Marker homozygosity per animal: %d animals x %d loci\n", kAnimals, sim.NoLoci);
  printf("  per-animal routine, main thread   : %8.3f ns a locus\n", mainThread / loci * 1e9);
  printf("  pool count, 1 thread              : %8.3f ns a locus\n", one / loci * 1e9);
  printf("  pool count, %3d threads           : %8.3f ns a locus\n", threads, many / loci * 1e9);
  printf("  main thread / pool at 1 thread    : %8.2f\n", mainThread / one);
  printf("  main thread / pool at %3d threads : %8.2f\n", threads, mainThread / many);
  return 0;
}
