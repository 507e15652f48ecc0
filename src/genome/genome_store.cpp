#include "genome/genome_store.h"

#include <algorithm>

namespace {

struct SBlockHeader {
  CGenomeStore* Store;
  CHapPool* Pool;
};
static_assert(sizeof(SBlockHeader) <= CGenomeStore::kHeader, "the header fits its room");

}  // namespace

CHapPool* CGenomeStore::PoolFor(std::size_t bytes) {
  const std::size_t want = bytes + kHeader;
  const std::size_t blockBytes = CHapPool::Rounded(want);
  auto same = std::find_if(pools_.begin(), pools_.end(),
                           [blockBytes](const auto& p) { return p->BlockBytes() == blockBytes; });
  if (same == pools_.end()) {
    pools_.push_back(std::make_unique<CHapPool>(want));
  } else if (same + 1 != pools_.end()) {
    std::rotate(same, same + 1, pools_.end());  // this size is the newest again
  }
  return pools_.back().get();
}

// A block out cannot be retired with its pool, so the header is written outside the lock (its
// first touch of a fresh page costs a page fault that no other taker should wait for).
void* CGenomeStore::Stamp(CHapPool* pool, void* block) {
  *static_cast<SBlockHeader*>(block) = SBlockHeader{this, pool};
  return static_cast<char*>(block) + kHeader;
}

void* CGenomeStore::Take(std::size_t bytes) {
  CHapPool* pool;
  void* block;
  {
    // One lock over the choice of pool and the take, so a pool cannot be retired in between.
    boost::lock_guard<boost::mutex> guard(lock_);
    pool = PoolFor(bytes);
    block = pool->Take();
  }
  return Stamp(pool, block);
}

void CGenomeStore::TakeMany(std::size_t bytes, std::size_t n, std::vector<void*>& rooms) {
  const std::size_t had = rooms.size();
  CHapPool* pool;
  {
    boost::lock_guard<boost::mutex> guard(lock_);
    pool = PoolFor(bytes);
    pool->TakeMany(n, rooms);
  }
  for (std::size_t i = had; i < rooms.size(); ++i) rooms[i] = Stamp(pool, rooms[i]);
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

void CGenomeBatch::Reserve(std::size_t n) {
  rooms_.erase(rooms_.begin(), rooms_.begin() + static_cast<std::ptrdiff_t>(next_));
  next_ = 0;
  if (rooms_.size() < n) store_.TakeMany(bytes_, n - rooms_.size(), rooms_);
}

void* CGenomeBatch::Take() {
  if (next_ == rooms_.size()) return store_.Take(bytes_);
  return rooms_[next_++];
}

void CGenomeBatch::GiveBackRest() {
  for (std::size_t i = next_; i < rooms_.size(); ++i) CGenomeStore::Give(rooms_[i]);
  rooms_.clear();
  next_ = 0;
}
