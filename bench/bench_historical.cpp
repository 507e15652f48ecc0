// Historical meiosis throughput: 1000 animals on 10 chromosomes of 5,000 markers and 10 QTL
// each, at 1 thread and at the default thread count, as a share of the bandwidth of a plain
// memcpy measured in the same run with as many threads.
//   bench_historical [generations]   (default 300, timed in blocks of 100)
// Both figures are the best of several passes, so that a burst of other work on the machine
// spoils a pass rather than the result: the meiosis the best block of generations, memcpy the
// best of five copies by every thread of its own buffers, far larger than the caches.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "bench_clock.h"
#include "bench_genome.h"
#include "foundation/my_rnd.h"
#include "historical/hist_world.h"
#include "system/work_queue.h"

namespace {

constexpr int kAnimals = 1000;
constexpr int kChrom = 10;
constexpr int kMarkers = 5000;
constexpr int kQTL = 10;
constexpr int kBlock = 100;  // generations timed together, about ten of them with homozygosity

using Clock = std::chrono::steady_clock;

// Seconds per generation of the meiosis loop: the best of the blocks of kBlock generations.
double TimeHistory(int threads, int generations) {
  MyRnd.init_genrand(2718);
  HistWorld<unsigned char> w(RandomGenome(kChrom, kMarkers, kQTL), threads);
  w.SetSchedule({0, kBlock}, {kAnimals, kAnimals}, kAnimals / 2, kAnimals / 2);
  w.SampleFirstGeneration();
  double best = 1e30;
  for (int done = 0; done < generations; done += kBlock) {
    auto start = Clock::now();
    w.RunGenerations();  // an even number of generations: the last one is in bufA again
    best = std::min(best, Seconds(start) / kBlock);
  }
  return best;
}

// Bytes per second of `threads` threads each copying its own buffer with memcpy: the best of
// five passes that all threads start together. The buffers (1 GiB to copy in all, at least
// 128 MiB a thread) are far larger than the caches and are first written by their own thread.
double CopyBandwidth(int threads) {
  const std::size_t each = std::max((std::size_t(1) << 30) / threads, std::size_t(128) << 20);
  constexpr int kPasses = 5;
  std::mutex m;
  std::condition_variable cv;
  int pass = -1, ready = 0, done = 0;
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      std::vector<char> from(each, 1), to(each, 0);
      for (int p = 0; p < kPasses; ++p) {
        {
          std::unique_lock<std::mutex> lock(m);
          ++ready;
          cv.notify_all();
          cv.wait(lock, [&] { return pass >= p; });
        }
        std::memcpy(to.data(), from.data(), each);
        std::lock_guard<std::mutex> lock(m);
        ++done;
        cv.notify_all();
      }
    });
  double best = 0;
  for (int p = 0; p < kPasses; ++p) {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return ready == threads * (p + 1); });
    const auto start = Clock::now();
    pass = p;
    cv.notify_all();
    cv.wait(lock, [&] { return done == threads * (p + 1); });
    best = std::max(best, each * threads / Seconds(start));
  }
  for (auto& th : pool) th.join();
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  int generations = argc > 1 ? std::atoi(argv[1]) : 300;
  if (generations < kBlock) generations = 300;
  const int threads = ResolveThreadCount(0);
  const double nLoci = kChrom * (kMarkers + kQTL);
  // Every offspring gets two haplotypes of one byte per locus.
  const double bytesPerGen = 2.0 * kAnimals * nLoci;

  printf("Historical meiosis: %d animals, %d generations, %d chromosomes x (%d markers + %d QTL)\n",
         kAnimals, generations, kChrom, kMarkers, kQTL);
  const double one = TimeHistory(1, generations);
  const double copyOne = CopyBandwidth(1);
  const double many = TimeHistory(threads, generations);
  const double copy = CopyBandwidth(threads);
  printf("  time per generation, 1 thread     : %8.3f ms\n", one * 1e3);
  printf("  time per generation, %3d threads  : %8.3f ms\n", threads, many * 1e3);
  printf("  speed-up                          : %8.2f\n", one / many);
  printf("  haplotype bytes copied, 1 thread  : %8.2f GB/s\n", bytesPerGen / one / 1e9);
  printf("  haplotype bytes copied, %3d thr.  : %8.2f GB/s\n", threads, bytesPerGen / many / 1e9);
  printf("  memcpy bandwidth, 1 thread        : %8.2f GB/s\n", copyOne / 1e9);
  printf("  memcpy bandwidth, %3d threads     : %8.2f GB/s\n", threads, copy / 1e9);
  printf("  share of memcpy, 1 thread         : %8.2f\n", bytesPerGen / one / copyOne);
  printf("  share of memcpy, %3d threads      : %8.2f   (goal >= 0.5)\n", threads,
         bytesPerGen / many / copy);
  return 0;
}
