// How the historical meiosis copies the offspring's codes: the copy as the program chooses it
// (streaming stores only for a generation of kStreamPassBytes or more, memcpy below) against
// memcpy always and streaming always, each timed in the program's own generation loop (the
// meiosis pool, then the mutation on the main thread) at the default thread count.
//   bench_meiosis_copy [sweep]
// Cases: a small 16-bit genome with heavy recurrent mutation, and the large 8-bit genome of
// bench_historical. The methods take turns block by block and each keeps its best block, so a
// burst of other work on the machine spoils a block rather than a ratio. With `sweep` it also
// times memcpy against streaming at generation sizes around the threshold.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "bench_clock.h"
#include "bench_genome.h"
#include "foundation/my_rnd.h"
#include "foundation/stream_copy.h"
#include "historical/hist_world.h"
#include "system/work_queue.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Case {
  const char* name;
  int animals;
  int chrom;
  int markers;  // per chromosome, and 10 QTL beside them
  double mutRate;  // recurrent, per allele copy and generation, markers and QTL
  int gensPerBlock;
  int blocks;
};

enum Method { kChosen, kMemcpy, kStreamed };

// The historical generations of one case on the program's meiosis body, with the copy method
// given per block of generations.
template <class T>
class MeiosisLoop {
 public:
  MeiosisLoop(const Case& c, int threads)
      : w_(RandomGenome(c.chrom, c.markers, 10), threads),
        wq_(0, static_cast<unsigned long>(c.animals), threads, 8, 8, 3),
        animals_(c.animals) {
    MyRnd.init_genrand(2718);
    w_.SetSchedule({0, 2}, {c.animals, c.animals}, c.animals / 2, c.animals / 2);
    w_.SampleFirstGeneration();
    SimClass<T>& s = *w_.sim;
    s.HPLocusPos.resize(static_cast<std::size_t>(s.NoLoci));
    for (int k = 0; k < s.NoLoci; ++k) s.HPLocusPos[k] = s.Chrom[0].Loci[k]->Pos;
    s.Mut.MrkMutRate = s.Mut.QTLMutRate = c.mutRate;
    s.Mut.MrkRecurrent = s.Mut.QTLRecurrent = true;
    bytes_ = 2 * static_cast<std::size_t>(c.animals) * s.NoLoci * sizeof(T);
    wq_.StartWorkers([this] {
      w_.sim->MeiosisBase_Thread(&wq_, &info_, &w_.sim->NoPatCrossover,
                                 &w_.sim->NoMatCrossover);
    });
  }
  ~MeiosisLoop() { wq_.Terminate(); }

  std::size_t BytesPerGeneration() const { return bytes_; }

  // Seconds per generation over `gens` generations copied by `method`, in all and in the
  // mutation alone.
  struct Times {
    double all, mutation;
  };
  Times Run(int gens, Method method) {
    SimClass<T>& s = *w_.sim;
    const bool stream = method == kChosen ? StreamPass(bytes_) : method == kStreamed;
    const bool mutate = s.Mut.MrkMutRate > 0;
    const int half = animals_ / 2;
    double mutation = 0;
    const auto start = Clock::now();
    for (int g = 0; g < gens; ++g) {
      info_ = SHPInfo<T>{spare_->data(), cur_->data(), half, half, animals_ - half, stream};
      wq_.Recut(0, static_cast<unsigned long>(animals_), 8);
      wq_.DrawSeeds(MyRnd);
      wq_.RunWorkerPass(false);
      if (mutate) {
        const auto m = Clock::now();
        s.Mut.Mutate(spare_->data(), animals_);
        mutation += Seconds(m);
      }
      std::swap(cur_, spare_);
    }
    return {Seconds(start) / gens, mutation / gens};
  }

 private:
  HistWorld<T> w_;
  CThread_WQ wq_;
  SHPInfo<T> info_{};
  std::vector<SRec<T>>* cur_ = &w_.bufA;
  std::vector<SRec<T>>* spare_ = &w_.bufB;
  int animals_;
  std::size_t bytes_ = 0;
};

// The best block of each method, the methods taking turns.
template <class T>
void Compare(const Case& c, int threads) {
  MeiosisLoop<T> loop(c, threads);
  loop.Run(2, kMemcpy);  // both buffers written once
  double best[3] = {1e30, 1e30, 1e30}, mutation[3] = {1e30, 1e30, 1e30};
  for (int b = 0; b < c.blocks; ++b)
    for (int k = 0; k < 3; ++k) {
      const Method m = static_cast<Method>((b + k) % 3);
      const auto t = loop.Run(c.gensPerBlock, m);
      best[m] = std::min(best[m], t.all);
      mutation[m] = std::min(mutation[m], t.mutation);
    }
  const std::size_t bytes = loop.BytesPerGeneration();
  const bool streams = StreamPass(bytes);
  printf("%s: %d animals, %d x (%d markers + 10 QTL), %d-bit, mutation %g\n", c.name, c.animals,
         c.chrom, c.markers, static_cast<int>(8 * sizeof(T)), c.mutRate);
  printf("  %.1f MB a generation, copied by %s: %8.3f ms a generation\n", bytes / 1e6,
         streams ? "streaming" : "memcpy", best[kChosen] * 1e3);
  // The method the program chose is timed twice: its ratio shows the noise of the machine.
  const char* same = "(the same copy)";
  const char* goal = "(goal >= 1)";
  printf("  memcpy always / chosen            : %8.2f   %s\n", best[kMemcpy] / best[kChosen],
         streams ? goal : same);
  printf("  streamed always / chosen          : %8.2f   %s\n", best[kStreamed] / best[kChosen],
         streams ? same : goal);
  if (c.mutRate > 0)
    printf("  mutation after streaming / memcpy : %8.2f   (its reads miss the caches)\n",
           mutation[kStreamed] / mutation[kMemcpy]);
}

// memcpy over streaming at generation sizes around the threshold (8-bit, no mutation).
void Sweep(int threads) {
  printf("Sweep, 1000 animals on 10 chromosomes, 8-bit, no mutation: streamed / memcpy\n");
  for (int markers : {200, 1000, 2000, 3200, 5000, 8000}) {
    const Case c{"", 1000, 10, markers, 0.0, 0, 0};
    MeiosisLoop<unsigned char> loop(c, threads);
    const int gens = std::max(4, static_cast<int>(1.6e9 / loop.BytesPerGeneration()));
    loop.Run(2, kMemcpy);
    double mem = 1e30, str = 1e30;
    for (int b = 0; b < 7; ++b) {
      mem = std::min(mem, loop.Run(gens, kMemcpy).all);
      str = std::min(str, loop.Run(gens, kStreamed).all);
    }
    printf("  %7.1f MB a generation           : %8.2f\n", loop.BytesPerGeneration() / 1e6,
           str / mem);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int threads = ResolveThreadCount(0);
  printf("Historical meiosis copy at %d threads (threshold %.0f MB a generation)\n", threads,
         kStreamPassBytes / 1e6);
  Compare<unsigned short>({"Small genome, heavy mutation", 1000, 2, 300, 0.01, 100, 9}, threads);
  Compare<unsigned char>({"Large genome", 1000, 10, 5000, 0.0, 20, 9}, threads);
  if (argc > 1 && std::strcmp(argv[1], "sweep") == 0) Sweep(threads);
  return 0;
}
