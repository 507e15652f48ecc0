// Passes over fixed blocks of equations on a kept worker pool.
#include "breeding/block_pool.h"

#include <algorithm>

CBlockPool::CBlockPool(int n, int threads, int block)
    : n_(n), block_(block), blocks_((n + block - 1) / block) {
  const int workers = std::min(threads, blocks_);
  if (workers <= 1) return;
  queue_ = std::make_unique<CThread_WQ>(0, static_cast<unsigned long>(n), workers, block, 8, 3);
  // Items of exactly one block each, so that an item's Id is its block.
  queue_->Recut(0, static_cast<unsigned long>(n), block);
  CThread_WQ* queue = queue_.get();
  queue->StartWorkers([this, queue] {
    SWork item;
    while (queue->GetWork(item)) {
      (*body_)(static_cast<int>(item.Id), static_cast<int>(item.First),
               static_cast<int>(item.Last));
      queue->IsFinished();
    }
  });
}

CBlockPool::~CBlockPool() = default;  // the queue ends and joins its workers

void CBlockPool::Run(const std::function<void(int, int, int)>& body) {
  if (!queue_) {
    for (int b = 0; b < blocks_; ++b) body(b, b * block_, std::min(n_, (b + 1) * block_));
    return;
  }
  body_ = &body;  // read by the workers after they take an item under the queue's lock
  queue_->WakeupAllThreads(false);
}
