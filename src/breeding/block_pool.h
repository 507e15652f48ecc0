#pragma once
// Passes over the equations 0 .. n-1 in blocks of a fixed size, on a worker pool kept for all
// passes of one solve. A block's partial sums go into its own slot and are added in block order
// on the main thread, so sums do not depend on the number of threads nor on their timing. On
// one thread the blocks run in order on the main thread, without a pool.
#include <functional>
#include <memory>

#include "foundation/work_queue.h"

class CBlockPool {
 public:
  static constexpr int kBlock = 4096;  // equations per block, whatever the thread count

  // Blocks of `block` equations; starts up to `threads` workers (none for one thread or one
  // block).
  CBlockPool(int n, int threads, int block = kBlock);
  ~CBlockPool();
  CBlockPool(const CBlockPool&) = delete;
  CBlockPool& operator=(const CBlockPool&) = delete;

  int NoBlocks() const { return blocks_; }
  int BlockSize() const { return block_; }
  // Runs body(block, first, last) for every block, [first, last) its equations, and returns
  // when all have run. A worker's exception is thrown here.
  void Run(const std::function<void(int, int, int)>& body);

 private:
  int n_, block_, blocks_;
  const std::function<void(int, int, int)>* body_ = nullptr;
  std::unique_ptr<CThread_WQ> queue_;
};
