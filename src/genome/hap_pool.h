#pragma once
// A pool of equal-sized memory blocks, cut from slabs. A block given back goes on the free
// stack and is handed out again (the last given first) before any new block is cut. Slabs are
// kept until Trim finds them wholly free, or until Release (or the pool's end), so memory given
// back stays with the pool for the next taker instead of being left in one thread's allocator
// arena. Take and Give may be called from any thread.
#include <cstddef>
#include <vector>

#include <boost/thread/lock_guard.hpp>
#include <boost/thread/mutex.hpp>

class CHapPool {
 public:
  // Blocks of at least blockBytes bytes, rounded up to kAlign; slabs of about kSlabBytes.
  explicit CHapPool(std::size_t blockBytes);
  ~CHapPool();
  CHapPool(const CHapPool&) = delete;
  CHapPool& operator=(const CHapPool&) = delete;

  // A block aligned to kAlign; throws std::bad_alloc when a new slab cannot be allocated.
  void* Take();
  // n blocks under one lock, appended to out, in the order n calls of Take would give them;
  // when a slab cannot be allocated, none is kept and std::bad_alloc is thrown.
  void TakeMany(std::size_t n, std::vector<void*>& out);
  // Returns a block that Take handed out.
  void Give(void* block);
  // Frees every slab; blocks still out must no longer be used.
  void Release();
  // Frees the slabs whose blocks are all back, for when the need for blocks has fallen for good
  // (freed slabs cost page faults when they are needed again). Returns the slabs freed.
  long Trim();

  // The size of the blocks a pool asked for `bytes` hands out.
  static std::size_t Rounded(std::size_t bytes) {
    if (bytes < sizeof(void*)) bytes = sizeof(void*);
    return (bytes + kAlign - 1) / kAlign * kAlign;
  }
  std::size_t BlockBytes() const { return blockBytes_; }
  std::size_t BlocksPerSlab() const { return perSlab_; }
  long Outstanding() const;  // blocks handed out and not given back
  long Capacity() const;     // blocks in the slabs allocated so far

  static constexpr std::size_t kAlign = 16;
  static constexpr std::size_t kSlabBytes = std::size_t(4) << 20;

 private:
  void* TakeLocked();
  void GiveLocked(void* block);

  mutable boost::mutex lock_;
  std::size_t blockBytes_;
  std::size_t perSlab_;
  std::vector<char*> slabs_;
  std::vector<void*> free_;  // blocks given back, the last given on top; room for every block
  std::size_t fresh_ = 0;    // blocks of the newest slab never handed out yet
  long outstanding_ = 0;
};
