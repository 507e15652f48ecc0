#pragma once
// The replicate's genome storage: one CHapPool per genome size (the size changes only when
// segregating-locus selection shrinks the genome). Each block starts with a small header naming
// its store and pool, so a genome is given back from its haplotype pointer alone, on whatever
// thread frees it. A pool of an older size is released as soon as its last block comes back.
#include <cstddef>
#include <memory>
#include <vector>

#include <boost/thread/lock_guard.hpp>
#include <boost/thread/mutex.hpp>

#include "genome/hap_pool.h"

class CGenomeStore {
 public:
  CGenomeStore() = default;
  CGenomeStore(const CGenomeStore&) = delete;
  CGenomeStore& operator=(const CGenomeStore&) = delete;

  // Room for `bytes` bytes after the block header, aligned to CHapPool::kAlign; throws
  // std::bad_alloc when no memory is left for it.
  void* Take(std::size_t bytes);
  // Gives back what Take returned, to the store that handed it out.
  static void Give(void* room);
  // End of the replicate: frees every pool and its slabs.
  void Release();
  // Frees the slabs of every pool whose blocks are all back (CHapPool::Trim); returns how many.
  long Trim();

  long Outstanding() const;  // blocks out, over all pools
  long Capacity() const;     // blocks in slabs, over all pools
  int Pools() const;

  static constexpr std::size_t kHeader = CHapPool::kAlign;

 private:
  void GiveToPool(CHapPool* pool, void* block);

  mutable boost::mutex lock_;
  std::vector<std::unique_ptr<CHapPool>> pools_;  // the newest size last
};
