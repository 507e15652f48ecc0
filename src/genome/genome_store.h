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
  // n such rooms under one lock, appended to rooms (for CGenomeBatch); none when it throws.
  void TakeMany(std::size_t bytes, std::size_t n, std::vector<void*>& rooms);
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
  // The pool for blocks of `bytes` bytes after the header, made the newest; under lock_.
  CHapPool* PoolFor(std::size_t bytes);
  // Writes the header of a block taken from pool; returns the room after it.
  void* Stamp(CHapPool* pool, void* block);
  void GiveToPool(CHapPool* pool, void* block);

  mutable boost::mutex lock_;
  std::vector<std::unique_ptr<CHapPool>> pools_;  // the newest size last
};

// Rooms of one size taken from a store a batch at a time, for a worker that makes many genomes:
// one lock a batch instead of one a genome, so that workers making genomes at once do not queue
// on the store's lock. Rooms not handed out go back to the store when the batch ends.
class CGenomeBatch {
 public:
  CGenomeBatch(CGenomeStore& store, std::size_t bytes) : store_(store), bytes_(bytes) {}
  ~CGenomeBatch() { GiveBackRest(); }
  CGenomeBatch(const CGenomeBatch&) = delete;
  CGenomeBatch& operator=(const CGenomeBatch&) = delete;

  // Tops the batch up to n rooms not yet handed out; taking exactly what will be used keeps
  // the store's blocks no more than taking them one at a time.
  void Reserve(std::size_t n);
  // The next room of the batch, or one taken alone when the batch is empty.
  void* Take();

 private:
  void GiveBackRest();

  CGenomeStore& store_;
  std::size_t bytes_;
  std::vector<void*> rooms_;  // rooms_[next_] on are not handed out yet
  std::size_t next_ = 0;
};
