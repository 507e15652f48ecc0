#pragma once
// Passes over the equations 0 .. n-1 in blocks, on a worker pool kept for all passes of one
// solve, with the main thread working blocks beside the workers. The blocks depend on the
// equations only, never on the number of threads: a block's partial sums go into its own slot
// and are added in block order on the main thread, so sums do not depend on the number of
// threads nor on their timing. On one thread the blocks run in order on the main thread,
// without a pool.
#include <functional>
#include <memory>
#include <vector>

#include "foundation/work_queue.h"

class CBlockPool {
 public:
  static constexpr int kBlock = 4096;  // equations per block, whatever the thread count
  // Equations per worker at the least, 32 blocks: every thread more waits at the end of each
  // pass for the slowest, the more so on a busy machine, and the passes gain little from more
  // than a few threads. On 8 cores, a programme of 620k animals spent about a third less time
  // and processor time in BLUP with this bound (one to four threads) than with 8 blocks (up to
  // seven).
  static constexpr int kMinPerWorker = 32 * kBlock;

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
  // Block b is [BlockStart(b), BlockStart(b + 1)).
  int BlockStart(int b) const { return starts_[b]; }
  // Runs body(block, first, last) for every block, [first, last) its equations, and returns
  // when all have run. A worker's exception is thrown here.
  void Run(const std::function<void(int, int, int)>& body);

 private:
  int n_, block_;
  std::vector<int> starts_;  // NoBlocks() + 1 entries, the last n_
  const std::function<void(int, int, int)>* body_ = nullptr;
  // Runs the body over the blocks of one of the queue's items.
  void RunItem(const SWork& item) const;
  // Cuts the queue's items, runs of whole blocks.
  void Recut();

  int workers_ = 0;  // threads on a pass, the main thread among them
  std::unique_ptr<CThread_WQ> queue_;  // its elements are the blocks
};
