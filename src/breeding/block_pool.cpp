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
  workers_ = workers;
  homes_ = std::make_unique<SHome[]>(static_cast<std::size_t>(workers));
  SetHomes();
  queue_ = std::make_unique<CThread_WQ>(0, workers, workers - 1, 1, 8, 3);
  CThread_WQ* queue = queue_.get();
  queue->StartWorkers([this, queue] {
    const int me = ++started_;
    SWork item;
    while (queue->GetWork(item)) {
      RunShare(me);
      queue->FinishItem();
    }
  });
}

void CBlockPool::SetHomes() {
  // Home k starts at the first block that starts at or after k/workers of the equations.
  int b = 0;
  for (int k = 0; k < workers_; ++k) {
    const long from = static_cast<long>(n_) * k / workers_;
    while (b < NoBlocks() && starts_[b] < from) ++b;
    homes_[k].Start = b;
    if (k > 0) homes_[k - 1].End = b;
  }
  homes_[workers_ - 1].End = NoBlocks();
}

CBlockPool::~CBlockPool() = default;  // the queue ends and joins its workers

void CBlockPool::SetBlockStarts(const std::vector<int>& starts) {
  starts_ = starts;
  starts_.push_back(n_);
  if (queue_) SetHomes();
}

void CBlockPool::Run(const std::function<void(int, int, int)>& body) {
  if (!queue_) {
    for (int b = 0; b < NoBlocks(); ++b) body(b, starts_[b], starts_[b + 1]);
    return;
  }
  // Read by the workers only in items of the pass that RunPass arms after this.
  body_ = &body;
  for (int k = 0; k < workers_; ++k)
    homes_[k].Next.store(homes_[k].Start, std::memory_order_relaxed);
  queue_->RunPass([this](const SWork&) { RunShare(0); });
}

void CBlockPool::RunShare(int me) {
  for (int j = 0; j < workers_; ++j) {
    SHome& home = homes_[(me + j) % workers_];
    for (int b; (b = home.Next.fetch_add(1, std::memory_order_relaxed)) < home.End;)
      (*body_)(b, starts_[b], starts_[b + 1]);
  }
}
