#pragma once
// Passes over the equations 0 .. n-1 in blocks, on a worker pool kept for all passes of one
// solve, with the main thread working blocks beside the workers. The blocks depend on the
// equations only, never on the number of threads: a block's partial sums go into its own slot
// and are added in block order on the main thread, so sums do not depend on the number of
// threads nor on their timing. On one thread the blocks run in order on the main thread,
// without a pool.
//
// Every thread has a home: a run of blocks of about equal equations, the same in every pass, so
// that the rows a thread wrote in one pass are still in its core's caches in the next. A thread
// works its home in order, then takes the blocks left in the other homes, so that a thread
// held up (a busy machine) delays a pass by no more than the block it is in.
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "system/work_queue.h"

class CBlockPool {
 public:
  static constexpr int kBlock = 4096;  // equations per block, whatever the thread count
  // Equations per worker at the least, 8 blocks: a pass over fewer rows a thread is too short
  // for the wake-up and the end of a pass. On 8 cores, a programme of 620k animals ran about a
  // quarter faster with this bound than with 32 blocks, at about the same processor time; with
  // 4 blocks it was no faster and took more processor time.
  static constexpr int kMinPerWorker = 8 * kBlock;

  // Threads for the passes of a solve: the run's `nthread`, fewer when fewer CPUs are free
  // (FreeCpus), at least one. The passes come back to back and each waits for its slowest
  // thread: threads beyond the free CPUs only wait for each other.
  static int ThreadsFor(int nthread, int freeCpus) {
    return std::max(1, std::min(nthread, freeCpus));
  }

  // Blocks of `block` equations on up to `threads` threads, the main thread one of them, fewer
  // for fewer than minPerWorker equations each (no worker for one).
  CBlockPool(int n, int threads, int block = kBlock, int minPerWorker = kMinPerWorker);
  ~CBlockPool();
  CBlockPool(const CBlockPool&) = delete;
  CBlockPool& operator=(const CBlockPool&) = delete;

  // Cuts the equations anew: block b starts at starts[b] (starts[0] = 0, increasing, below n).
  // Call between passes.
  void SetBlockStarts(const std::vector<int>& starts);
  int NoBlocks() const { return static_cast<int>(starts_.size()) - 1; }
  int BlockSize() const { return block_; }
  // Threads on a pass, the main thread among them.
  int NoThreads() const { return workers_ > 1 ? workers_ : 1; }
  // Block b is [BlockStart(b), BlockStart(b + 1)).
  int BlockStart(int b) const { return starts_[b]; }
  // Runs body(block, first, last) for every block, [first, last) its equations, and returns
  // when all have run. A worker's exception is thrown here.
  void Run(const std::function<void(int, int, int)>& body);

 private:
  int n_, block_;
  std::vector<int> starts_;  // NoBlocks() + 1 entries, the last n_
  const std::function<void(int, int, int)>* body_ = nullptr;
  // Thread `me`'s share of a pass: the blocks left in its home, then those left in the others.
  void RunShare(int me);
  // Cuts the blocks into the threads' homes, of about equal equations.
  void SetHomes();

  // A home's blocks are [Next, End) of those not taken yet in this pass; each on a cache line
  // of its own, as its thread takes a block at a time from it.
  struct alignas(64) SHome {
    std::atomic<int> Next{0};
    int Start = 0, End = 0;
  };
  int workers_ = 0;  // threads on a pass, the main thread among them (home 0)
  std::unique_ptr<SHome[]> homes_;
  std::atomic<int> started_{0};  // workers that have their home; the main thread's is 0
  // One item per thread and pass: whoever takes an item works its share (RunShare).
  std::unique_ptr<CThread_WQ> queue_;
};
