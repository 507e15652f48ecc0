// Where the BLUP solver's working arrays lie: each pass walks many of them side by side at the
// same index, so no two may start at the same offset within a huge page of 2 MiB (their element
// i would then share the cache sets of every level), nor at nearby offsets within a 4 KiB page.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "breeding/blup_system.h"

namespace {

// Distance of a and b on a circle of the given length.
std::uintptr_t Apart(std::uintptr_t a, std::uintptr_t b, std::uintptr_t length) {
  const std::uintptr_t d = (a > b ? a - b : b - a) % length;
  return d < length - d ? d : length - d;
}

TEST(BlupLayout, WorkingArraysStartAtTheirOwnOffsetsWithinHugePages) {
  for (int n : {150000, 1020500}) {
    CBlupSystem eq(n, 1, false);
    const std::vector<const void*> arrays = eq.WorkingArrays();
    ASSERT_GE(arrays.size(), 10u);
    for (std::size_t a = 0; a < arrays.size(); ++a)
      for (std::size_t b = a + 1; b < arrays.size(); ++b) {
        SCOPED_TRACE(testing::Message() << n << " equations, arrays " << a << " and " << b);
        const auto pa = reinterpret_cast<std::uintptr_t>(arrays[a]);
        const auto pb = reinterpret_cast<std::uintptr_t>(arrays[b]);
        EXPECT_GE(Apart(pa, pb, std::uintptr_t{2} << 20), 4096u);
        EXPECT_GE(Apart(pa, pb, 4096), 128u);
      }
  }
}

}  // namespace
