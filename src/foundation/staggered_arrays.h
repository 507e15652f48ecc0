#pragma once
// Several large arrays that are walked side by side, in one block of memory, each starting at
// its own offset within a huge page of 2 MiB. Arrays that all started at a page boundary would
// put their element i at the same low address bits, and so in the same set of every cache
// level: a loop over eight of them then evicts its own lines long before the ways run out.
#include <cstddef>
#include <vector>

#include "foundation/big_array.h"

class CStaggeredArrays {
 public:
  static constexpr std::size_t kPage = std::size_t{2} << 20;
  // Distance between the offsets of neighbouring arrays within a page: the sets of a cache of
  // 128 KiB or less per way differ, and so do the 4 KiB pages' offsets (by 256 bytes).
  static constexpr std::size_t kStep = (std::size_t{64} << 10) + 256;
  // From this array size on, the arrays are staggered by kStep in the page; smaller ones lie
  // one after another, 256 bytes apart, which costs no page of their own.
  static constexpr std::size_t kStaggerFrom = std::size_t{1} << 20;

  // Byte offsets from a block aligned to 2 MiB of arrays of the given sizes, in order: each
  // 64-byte aligned, none overlapping, and for large arrays array j at j * kStep modulo kPage.
  static std::vector<std::size_t> Offsets(const std::vector<std::size_t>& bytes);

  // Allocates the arrays of the given sizes (uninitialised). Throws std::bad_alloc.
  explicit CStaggeredArrays(const std::vector<std::size_t>& bytes);
  template <class V>
  V* Get(int j) const {
    return reinterpret_cast<V*>(block_.get() + offsets_[j]);
  }

 private:
  std::vector<std::size_t> offsets_;
  BigArray<char> block_;
};
