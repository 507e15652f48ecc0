// Staggered arrays: every array 64-byte aligned and clear of the others; large ones at offsets
// kStep apart within a huge page, small ones packed without a page each.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "foundation/staggered_arrays.h"

namespace {

struct SLayoutCase {
  std::vector<std::size_t> Bytes;
  bool Staggered;
};
const SLayoutCase kLayouts[] = {
    {{}, false},
    {{1, 0, 100, 8}, false},
    {{1000, 1000, 1000}, false},
    {{std::size_t{1} << 20, 8, std::size_t{3} << 20, 16 << 20, 5}, true},
    {std::vector<std::size_t>(20, 8000008), true},
};

TEST(StaggeredArrays, ArraysAreAlignedApartAndStaggeredWhenLarge) {
  const std::size_t page = CStaggeredArrays::kPage;
  for (const SLayoutCase& c : kLayouts) {
    SCOPED_TRACE(testing::Message() << c.Bytes.size() << " arrays");
    const std::vector<std::size_t> at = CStaggeredArrays::Offsets(c.Bytes);
    ASSERT_EQ(at.size(), c.Bytes.size() + 1);
    for (std::size_t j = 0; j < c.Bytes.size(); ++j) {
      EXPECT_EQ(at[j] % 64, 0u) << "array " << j;
      EXPECT_LE(at[j] + c.Bytes[j], at[j + 1]) << "array " << j;
      if (c.Staggered) {
        EXPECT_EQ(at[j] % page, j * CStaggeredArrays::kStep % page) << "array " << j;
      }
    }
    if (!c.Staggered) {
      EXPECT_LT(at.back(), page);
    }
  }
  // The arrays can be written end to end.
  CStaggeredArrays arrays(kLayouts[3].Bytes);
  for (std::size_t j = 0; j < kLayouts[3].Bytes.size(); ++j)
    std::fill(arrays.Get<char>(static_cast<int>(j)),
              arrays.Get<char>(static_cast<int>(j)) + kLayouts[3].Bytes[j], static_cast<char>(j));
  EXPECT_EQ(*arrays.Get<char>(2), 2);
}

}  // namespace
