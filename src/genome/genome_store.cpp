#include "genome/genome_store.h"

#include <algorithm>

namespace {

struct SBlockHeader {
  CGenomeStore* Store;
  CHapPool* Pool;
};
static_assert(sizeof(SBlockHeader) <= CGenomeStore::kHeader, "the header fits its room");

}  // namespace

void* CGenomeStore::Take(std::size_t bytes) {
  const std::size_t want = bytes + kHeader;
  const std::size_t blockBytes = CHapPool::Rounded(want);
  // One lock over the choice of pool and the take, so a pool cannot be retired in between.
  boost::lock_guard<boost::mutex> guard(lock_);
  auto same = std::find_if(pools_.begin(), pools_.end(),
                           [blockBytes](const auto& p) { return p->BlockBytes() == blockBytes; });
  if (same == pools_.end()) {
    pools_.push_back(std::make_unique<CHapPool>(want));
  } else if (same + 1 != pools_.end()) {
    std::rotate(same, same + 1, pools_.end());  // this size is the newest again
  }
  CHapPool* pool = pools_.back().get();
  char* block = static_cast<char*>(pool->Take());
  *reinterpret_cast<SBlockHeader*>(block) = SBlockHeader{this, pool};
  return block + kHeader;
}

void CGenomeStore::Give(void* room) {
  char* block = static_cast<char*>(room) - kHeader;
  const SBlockHeader h = *reinterpret_cast<SBlockHeader*>(block);
  h.Store->GiveToPool(h.Pool, block);
}

void CGenomeStore::GiveToPool(CHapPool* pool, void* block) {
  boost::lock_guard<boost::mutex> guard(lock_);
  pool->Give(block);
  // A pool of a size no longer made is freed with its last block.
  if (pool != pools_.back().get() && pool->Outstanding() == 0)
    pools_.erase(std::find_if(pools_.begin(), pools_.end(),
                              [pool](const auto& p) { return p.get() == pool; }));
}

void CGenomeStore::Release() {
  boost::lock_guard<boost::mutex> guard(lock_);
  pools_.clear();
}

long CGenomeStore::Trim() {
  boost::lock_guard<boost::mutex> guard(lock_);
  long n = 0;
  for (const auto& p : pools_) n += p->Trim();
  return n;
}

long CGenomeStore::Outstanding() const {
  boost::lock_guard<boost::mutex> guard(lock_);
  long n = 0;
  for (const auto& p : pools_) n += p->Outstanding();
  return n;
}

long CGenomeStore::Capacity() const {
  boost::lock_guard<boost::mutex> guard(lock_);
  long n = 0;
  for (const auto& p : pools_) n += p->Capacity();
  return n;
}

int CGenomeStore::Pools() const {
  boost::lock_guard<boost::mutex> guard(lock_);
  return static_cast<int>(pools_.size());
}
