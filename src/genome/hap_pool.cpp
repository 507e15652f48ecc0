#include "genome/hap_pool.h"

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
#else
#define POISON(p, n) ((void)(p), (void)(n))
#define UNPOISON(p, n) ((void)(p), (void)(n))
#endif

CHapPool::CHapPool(std::size_t blockBytes) : blockBytes_(Rounded(blockBytes)) {
  perSlab_ = kSlabBytes / blockBytes_;
  if (perSlab_ == 0) perSlab_ = 1;
}

CHapPool::~CHapPool() { Release(); }

void* CHapPool::Take() {
  boost::lock_guard<boost::mutex> guard(lock_);
  void* block = free_;
  if (block) {
    UNPOISON(block, blockBytes_);
    free_ = *static_cast<void**>(block);
  } else {
    if (fresh_ == 0) {
      // malloc's alignment (16 on the platforms built for) is the block alignment.
      char* slab = static_cast<char*>(std::malloc(perSlab_ * blockBytes_));
      if (!slab) throw std::bad_alloc();
      try {
        slabs_.push_back(slab);
      } catch (...) {
        std::free(slab);
        throw;
      }
      fresh_ = perSlab_;
      POISON(slab, perSlab_ * blockBytes_);
    }
    block = slabs_.back() + (perSlab_ - fresh_) * blockBytes_;
    UNPOISON(block, blockBytes_);
    --fresh_;
  }
  ++outstanding_;
  return block;
}

void CHapPool::Give(void* block) {
  boost::lock_guard<boost::mutex> guard(lock_);
  *static_cast<void**>(block) = free_;
  POISON(block, blockBytes_);
  free_ = block;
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
  free_ = nullptr;
  fresh_ = 0;
  outstanding_ = 0;
}

long CHapPool::Outstanding() const {
  boost::lock_guard<boost::mutex> guard(lock_);
  return outstanding_;
}

long CHapPool::Capacity() const {
  boost::lock_guard<boost::mutex> guard(lock_);
  return static_cast<long>(slabs_.size() * perSlab_);
}
