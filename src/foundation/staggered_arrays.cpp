// Arrays placed at staggered offsets within huge pages.
#include "foundation/staggered_arrays.h"

#include <algorithm>

std::vector<std::size_t> CStaggeredArrays::Offsets(const std::vector<std::size_t>& bytes) {
  const std::size_t largest = bytes.empty() ? 0 : *std::max_element(bytes.begin(), bytes.end());
  const bool stagger = largest >= kStaggerFrom;
  std::vector<std::size_t> offsets;
  std::size_t end = 0;
  for (std::size_t j = 0; j < bytes.size(); ++j) {
    std::size_t at = (end + 63) / 64 * 64;
    if (stagger) {
      const std::size_t want = j * kStep % kPage;
      at += (want + kPage - at % kPage) % kPage;
    } else if (j > 0) {
      at += 256;
    }
    offsets.push_back(at);
    end = at + bytes[j];
  }
  offsets.push_back(end);  // the block's size
  return offsets;
}

CStaggeredArrays::CStaggeredArrays(const std::vector<std::size_t>& bytes)
    : offsets_(Offsets(bytes)), block_(NewBigArray<char>(offsets_.back())) {
  offsets_.pop_back();
}
