// Passes over blocks of equations on a kept worker pool.
#include "breeding/block_pool.h"

#include <algorithm>

CBlockPool::CBlockPool(int n, int threads, int block, int minPerWorker)
    : n_(n), block_(block) {
  for (int s = 0; s < n; s += block) starts_.push_back(s);
  starts_.push_back(n);
  // The main thread works the blocks too: one thread fewer is started.
  const int workers = std::min({threads, NoBlocks(), n / minPerWorker});
  if (workers <= 1) return;
  const unsigned long blocks = static_cast<unsigned long>(NoBlocks());
  queue_ = std::make_unique<CThread_WQ>(0, blocks, workers - 1, 1, 8, 3);
  workers_ = workers;
  Recut();
  CThread_WQ* queue = queue_.get();
  queue->StartWorkers([this, queue] {
    SWork item;
    while (queue->GetWork(item)) {
      RunItem(item);
      queue->FinishItem();
    }
  });
}

void CBlockPool::Recut() {
  // About eight items a thread: few claims on the queue, yet all threads end close together.
  const unsigned long blocks = static_cast<unsigned long>(NoBlocks());
  queue_->Recut(0, blocks, std::max(1UL, blocks / (8UL * workers_)));
}

CBlockPool::~CBlockPool() = default;  // the queue ends and joins its workers

void CBlockPool::SetBlockStarts(const std::vector<int>& starts) {
  starts_ = starts;
  starts_.push_back(n_);
  if (queue_) Recut();
}

void CBlockPool::Run(const std::function<void(int, int, int)>& body) {
  if (!queue_) {
    for (int b = 0; b < NoBlocks(); ++b) body(b, starts_[b], starts_[b + 1]);
    return;
  }
  body_ = &body;  // read by the workers only in items of the pass that RunPass arms after this
  queue_->RunPass([this](const SWork& item) { RunItem(item); });
}

void CBlockPool::RunItem(const SWork& item) const {
  for (unsigned long b = item.First; b < item.Last; ++b)
    (*body_)(static_cast<int>(b), starts_[b], starts_[b + 1]);
}
