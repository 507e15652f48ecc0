#include "genome/hap_pool.h"

#include <algorithm>
#include <cstdlib>
#include <new>

// Under AddressSanitizer a block is poisoned while it is free, so a read through a freed
// genome's pointers, or a block given back twice, is reported as it would be after a free.
#if defined(__SANITIZE_ADDRESS__)
#define HAP_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HAP_POOL_ASAN 1
#endif
#endif
#ifdef HAP_POOL_ASAN
#include <sanitizer/asan_interface.h>
#define POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
// A block given back twice is poisoned already: reading it reports that.
#define CHECK_LIVE(p) static_cast<void>(*static_cast<volatile char*>(p))
#else
#define POISON(p, n) ((void)(p), (void)(n))
#define UNPOISON(p, n) ((void)(p), (void)(n))
#define CHECK_LIVE(p) ((void)(p))
#endif

CHapPool::CHapPool(std::size_t blockBytes) : blockBytes_(Rounded(blockBytes)) {
  perSlab_ = kSlabBytes / blockBytes_;
  if (perSlab_ == 0) perSlab_ = 1;
}

CHapPool::~CHapPool() { Release(); }

void* CHapPool::Take() {
  boost::lock_guard<boost::mutex> guard(lock_);
  return TakeLocked();
}

void CHapPool::TakeMany(std::size_t n, std::vector<void*>& out) {
  const std::size_t had = out.size();
  out.reserve(had + n);
  boost::lock_guard<boost::mutex> guard(lock_);
  try {
    for (std::size_t i = 0; i < n; ++i) out.push_back(TakeLocked());
  } catch (...) {
    while (out.size() > had) {
      GiveLocked(out.back());
      out.pop_back();
    }
    throw;
  }
}

// The free blocks are a stack of pointers rather than a list through the blocks, so that taking
// one reads no block memory under the lock: a batch of takes costs no cache misses there.
void* CHapPool::TakeLocked() {
  void* block;
  if (!free_.empty()) {
    block = free_.back();
    free_.pop_back();
  } else {
    if (fresh_ == 0) {
      // malloc's alignment (16 on the platforms built for) is the block alignment.
      char* slab = static_cast<char*>(std::malloc(perSlab_ * blockBytes_));
      if (!slab) throw std::bad_alloc();
      try {
        slabs_.push_back(slab);
        // Room for every block of the slabs on the stack: Give never allocates.
        free_.reserve(slabs_.size() * perSlab_);
      } catch (...) {
        if (!slabs_.empty() && slabs_.back() == slab) slabs_.pop_back();
        std::free(slab);
        throw;
      }
      fresh_ = perSlab_;
      POISON(slab, perSlab_ * blockBytes_);
    }
    block = slabs_.back() + (perSlab_ - fresh_) * blockBytes_;
    --fresh_;
  }
  UNPOISON(block, blockBytes_);
  ++outstanding_;
  return block;
}

void CHapPool::Give(void* block) {
  boost::lock_guard<boost::mutex> guard(lock_);
  GiveLocked(block);
}

void CHapPool::GiveLocked(void* block) {
  CHECK_LIVE(block);
  POISON(block, blockBytes_);
  free_.push_back(block);
  --outstanding_;
}

void CHapPool::Release() {
  boost::lock_guard<boost::mutex> guard(lock_);
  for (char* slab : slabs_) {
    UNPOISON(slab, perSlab_ * blockBytes_);
    std::free(slab);
  }
  slabs_.clear();
  slabs_.shrink_to_fit();
  free_.clear();
  free_.shrink_to_fit();
  fresh_ = 0;
  outstanding_ = 0;
}

long CHapPool::Trim() {
  boost::lock_guard<boost::mutex> guard(lock_);
  const std::size_t n = slabs_.size();
  if (n == 0) return 0;
  // Free blocks a slab: those on the free stack, and the newest slab's blocks never handed out.
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [this](std::size_t a, std::size_t b) { return slabs_[a] < slabs_[b]; });
  const std::size_t slabBytes = perSlab_ * blockBytes_;
  auto slabOf = [&](const void* block) {
    // The last slab (in address order) that starts at or before the block.
    std::size_t lo = 0, hi = n;
    while (hi - lo > 1) {
      const std::size_t mid = (lo + hi) / 2;
      if (slabs_[order[mid]] <= static_cast<const char*>(block)) lo = mid;
      else hi = mid;
    }
    return order[lo];
  };
  std::vector<std::size_t> freeIn(n, 0);
  freeIn[n - 1] = fresh_;
  for (void* b : free_) ++freeIn[slabOf(b)];
  std::vector<bool> gone(n, false);
  long freed = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (freeIn[i] != perSlab_) continue;
    gone[i] = true;
    ++freed;
  }
  if (freed == 0) return 0;
  // The free stack without the blocks of the slabs that go, in its order.
  free_.erase(std::remove_if(free_.begin(), free_.end(),
                             [&](void* b) { return gone[slabOf(b)]; }),
              free_.end());
  // The newest slab stays last, so that its fresh blocks are cut from it; when it goes, they go.
  if (gone[n - 1]) fresh_ = 0;
  std::size_t w = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (gone[i]) {
      UNPOISON(slabs_[i], slabBytes);
      std::free(slabs_[i]);
    } else {
      slabs_[w++] = slabs_[i];
    }
  }
  slabs_.resize(w);  // the stack keeps its room: it never shrinks below the blocks left
  return freed;
}

long CHapPool::Outstanding() const {
  boost::lock_guard<boost::mutex> guard(lock_);
  return outstanding_;
}

long CHapPool::Capacity() const {
  boost::lock_guard<boost::mutex> guard(lock_);
  return static_cast<long>(slabs_.size() * perSlab_);
}
