// Historical meiosis throughput: 1000 animals over 1000 generations on 10 chromosomes of 5,000
// markers and 10 QTL each, at 1 thread and at the default thread count, beside the copy
// bandwidth of a plain multithreaded memcpy on the same machine.
//   bench_historical [generations]   (default 1000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/my_rnd.h"
#include "foundation/work_queue.h"
#include "historical/hist_world.h"

namespace {

constexpr int kAnimals = 1000;
constexpr int kChrom = 10;
constexpr int kMarkers = 5000;
constexpr int kQTL = 10;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::vector<ChromSpec> Genome() {
  std::vector<ChromSpec> chroms;
  std::mt19937 gen(1);
  std::uniform_real_distribution<double> u(0.0, 100.0);
  for (int c = 0; c < kChrom; ++c) {
    ChromSpec s{100, {}, {}};
    std::vector<std::pair<double, int>> loci;
    for (int k = 0; k < kMarkers; ++k) loci.push_back({u(gen), 0});
    for (int k = 0; k < kQTL; ++k) loci.push_back({u(gen), 1});
    std::sort(loci.begin(), loci.end());
    for (auto& l : loci) {
      s.pos.push_back(l.first);
      s.type.push_back(l.second);
    }
    chroms.push_back(s);
  }
  return chroms;
}

// Seconds per generation of the meiosis loop.
double TimeHistory(int threads, int generations) {
  MyRnd.init_genrand(2718);
  HistWorld<unsigned char> w(Genome(), threads);
  w.SetSchedule({0, generations}, {kAnimals, kAnimals}, kAnimals / 2, kAnimals / 2);
  w.SampleFirstGeneration();
  auto start = std::chrono::steady_clock::now();
  w.RunGenerations();
  return Seconds(start) / generations;
}

// Bytes per second of `threads` threads each copying its own slice of a large buffer.
double CopyBandwidth(int threads) {
  const std::size_t bytes = std::size_t(512) << 20;
  std::vector<char> from(bytes, 1), to(bytes, 0);
  const std::size_t slice = bytes / threads;
  double best = 0;
  for (int round = 0; round < 5; ++round) {
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
      pool.emplace_back([&, t] { std::memcpy(&to[t * slice], &from[t * slice], slice); });
    for (auto& th : pool) th.join();
    best = std::max(best, (slice * threads) / Seconds(start));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  int generations = argc > 1 ? std::atoi(argv[1]) : 1000;
  if (generations < 1) generations = 1000;
  const int threads = ResolveThreadCount(0);
  const double nLoci = kChrom * (kMarkers + kQTL);
  // Every offspring gets two haplotypes of one byte per locus.
  const double bytesPerGen = 2.0 * kAnimals * nLoci;

  printf("Historical meiosis: %d animals, %d generations, %d chromosomes x (%d markers + %d QTL)\n",
         kAnimals, generations, kChrom, kMarkers, kQTL);
  double one = TimeHistory(1, generations);
  double many = TimeHistory(threads, generations);
  double copy = CopyBandwidth(threads);
  double copyOne = CopyBandwidth(1);
  printf("  time per generation, 1 thread     : %8.3f ms\n", one * 1e3);
  printf("  time per generation, %3d threads  : %8.3f ms\n", threads, many * 1e3);
  printf("  speed-up                          : %8.2f\n", one / many);
  printf("  haplotype bytes copied, 1 thread  : %8.2f GB/s\n", bytesPerGen / one / 1e9);
  printf("  haplotype bytes copied, %3d thr.  : %8.2f GB/s\n", threads, bytesPerGen / many / 1e9);
  printf("  memcpy bandwidth, 1 thread        : %8.2f GB/s\n", copyOne / 1e9);
  printf("  memcpy bandwidth, %3d threads     : %8.2f GB/s\n", threads, copy / 1e9);
  printf("  meiosis share of copy bandwidth   : %8.2f\n", bytesPerGen / many / copy);
  return 0;
}
