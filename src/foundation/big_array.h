#pragma once
// Uninitialised arrays of many values, in memory that the kernel may back with huge pages: a
// large array then takes few page faults when it is first written and few TLB misses when it
// is read at scattered places.
#include <cstddef>
#include <memory>

struct SFreeBytes {
  void operator()(void* p) const;
};

// At least `bytes` bytes; huge pages are asked for from 1 MiB on. Throws std::bad_alloc.
void* AllocBig(std::size_t bytes);

template <class V>
using BigArray = std::unique_ptr<V[], SFreeBytes>;

template <class V>
BigArray<V> NewBigArray(std::size_t n) {
  return BigArray<V>(static_cast<V*>(AllocBig(n * sizeof(V))));
}
